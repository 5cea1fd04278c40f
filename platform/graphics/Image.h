#pragma once
// A decoded image as plain memory: 8-bit RGBA, rows top to bottom, no padding.
// Decoding, encoding and scaling live in the graphics code; this type needs nothing.
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::graphics {

struct Image {
    int width = 0;
    int height = 0;
    double scale = 1.0;         // pixels per point
    std::vector<uint8_t> rgba;  // width * height * 4 bytes

    double pointWidth() const { return scale > 0 ? width / scale : 0; }
    double pointHeight() const { return scale > 0 ? height / scale : 0; }
};

using ImagePtr = std::shared_ptr<const Image>;

}  // namespace platform::graphics
