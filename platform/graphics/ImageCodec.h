#pragma once
// Decoding and encoding of PNG and JPEG images (SDL2_image underneath). Safe to call from
// worker threads; every function reports failure by its result, never by throwing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/graphics/Image.h"

namespace platform::graphics {

// nullptr when the bytes are not a readable PNG or JPEG image or hold more than `maxPixels`
// pixels (the header is checked before any pixel memory is allocated). Other formats are refused.
ImagePtr decodeImage(std::string_view bytes, int64_t maxPixels = 4096LL * 4096);
ImagePtr loadImageFile(const std::filesystem::path& path);

bool encodePng(const Image& image, std::string& out);
// `quality` is 0..100.
bool encodeJpeg(const Image& image, int quality, std::string& out);
// Written atomically (a reader never sees half a file).
bool savePng(const Image& image, const std::filesystem::path& path);

}  // namespace platform::graphics
