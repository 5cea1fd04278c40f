/*
 * Decodes PNG and JPEG bytes into Image and encodes Image back, using SDL_image. A decode first
 * reads the pixel size from the header and rejects images above maxPixels before the matching
 * decoder runs. The result is converted to tightly packed RGBA rows. Encoding wraps the image's
 * pixels in a surface and saves it through an SDL stream that appends to a std::string.
 */
#include "platform/graphics/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/SdlHandles.h"

namespace platform::graphics {

namespace {

void ensureImageLibrary() {
    static std::once_flag once;
    // IMG_Init is called only once, whichever thread first decodes or encodes.
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

uint32_t bigEndian32(const unsigned char* p) {
    // This reads four bytes as a big-endian number: 00 00 01 00 gives 256.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

enum class Format { Unknown, Png, Jpeg };

// Reads the format and the pixel size from a PNG or JPEG header without decoding; Unknown for
// any other format or a header that gives no size.
Format headerSize(std::string_view bytes, int64_t& width, int64_t& height) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A PNG needs at least 24 bytes, the signature and "IHDR" at offset 12; the width and height
    // are then read at offsets 16 and 20.
    if (n >= 24 && std::memcmp(p, kPng, 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0) {
        width = bigEndian32(p + 16);
        height = bigEndian32(p + 20);
        return Format::Png;
    }
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        // The walk starts after the first two bytes. Each segment starts with 0xFF and a marker
        // byte; a segment that starts with anything else ends the search as Unknown.
        size_t i = 2;
        // If the segments run past the data before a frame header is found, the loop ends and
        // Unknown is returned.
        while (i + 4 <= n) {
            if (p[i] != 0xFF) return Format::Unknown;
            unsigned char marker = p[i + 1];
            if (marker == 0xFF) {  // fill byte
                ++i;
                continue;
            }
            // These markers carry no length field, so only their two bytes are skipped.
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                i += 2;
                continue;
            }
            // The length is big-endian and counts its own two bytes, so a segment at i = 2 with
            // length 16 moves i to 20.
            size_t length = (size_t(p[i + 2]) << 8) | p[i + 3];
            bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (startOfFrame) {
                if (i + 9 > n) return Format::Unknown;
                height = (int64_t(p[i + 5]) << 8) | p[i + 6];
                width = (int64_t(p[i + 7]) << 8) | p[i + 8];
                return Format::Jpeg;
            }
            // A length below 2 is rejected because it would point back into the segment's own
            // header.
            if (length < 2) return Format::Unknown;
            i += 2 + length;
        }
    }
    return Format::Unknown;
}

ImagePtr imageFromSurface(SDL_Surface* surface) {
    // Converting to RGBA32 makes the bytes match Image's layout, whatever format the decoder
    // produced.
    UniqueSurface converted{SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0)};
    if (!converted) return nullptr;
    SDL_Surface* rgba = converted.get();
    auto image = std::make_shared<Image>();
    image->width = rgba->w;
    image->height = rgba->h;
    image->rgba.resize(size_t(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    // Rows are copied one at a time because the surface's pitch can be larger than w * 4, while
    // Image rows have no padding.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image->rgba.data() + size_t(y) * rgba->w * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch, size_t(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    return image;
}

// A write-only SDL stream that appends to a string.
SDL_RWops* stringWriter(std::string& out) {
    // The stream keeps only a pointer to `out`, so `out` must outlive it; close frees the stream
    // but not the string.
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* ctx) -> Sint64 {
        return Sint64(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* ctx, Sint64 offset, int whence) -> Sint64 {
        auto* s = static_cast<std::string*>(ctx->hidden.unknown.data1);
        // Only "where am I" is supported: encoders append.
        if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return Sint64(s->size());
        return -1;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t num) -> size_t {
        static_cast<std::string*>(ctx->hidden.unknown.data1)->append(static_cast<const char*>(data), size * num);
        // Each write appends all of the data and reports every item as written.
        return num;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    return rw;
}

bool validImage(const Image& image) {
    // An image is valid only if its size is positive and its byte count matches width * height *
    // 4; for example, 2×3 needs 24 bytes.
    return image.width > 0 && image.height > 0 && image.rgba.size() == size_t(image.width) * image.height * 4;
}

template <typename Save>
bool encodeWith(const Image& image, std::string& out, Save save) {
    if (!validImage(image)) return false;
    ensureImageLibrary();
    // The surface borrows the image's pixels rather than copying them, and a pitch of width * 4
    // matches Image's unpadded rows.
    UniqueSurface surface{SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                             image.height, 32, image.width * 4,
                                                             SDL_PIXELFORMAT_RGBA32)};
    if (!surface) return false;
    std::string buffer;
    SDL_RWops* rw = stringWriter(buffer);
    // The save functions are given 1 as their last argument, so they close the stream; if the
    // stream could not be made, -1 counts as failure.
    int rc = rw ? save(surface.get(), rw) : -1;
    // An empty result is a failure too, and `out` is left unchanged unless encoding succeeds.
    if (rc != 0 || buffer.empty()) return false;
    out = std::move(buffer);
    return true;
}

}  // namespace

ImagePtr decodeImage(std::string_view bytes, int64_t maxPixels) {
    // The size cap exists because SDL_RWFromConstMem takes an int size.
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return nullptr;
    // Only the formats the app uses are decoded, each by its own decoder, and only after the
    // header's size passed: the library would take any format it knows, some of which allocate
    // whatever their header claims before a check could run.
    int64_t w = 0, h = 0;
    Format format = headerSize(bytes, w, h);
    // The w > maxPixels / h test avoids overflowing w * h: with maxPixels 100 and h 20, a width of
    // 6 is rejected because 6 > 5, which is 120 pixels.
    if (format == Format::Unknown || w <= 0 || h <= 0 || w > maxPixels / h) return nullptr;
    ensureImageLibrary();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return nullptr;
    UniqueSurface surface{format == Format::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw)};
    // The load call is not told to close the stream, so it is closed here whether or not the
    // decode succeeded.
    SDL_RWclose(rw);
    if (!surface) return nullptr;
    ImagePtr image;
    // The decoded size is checked again, because the surface's size is what gets allocated and it
    // may differ from the header's.
    if (surface->w > 0 && surface->h > 0 && int64_t(surface->w) <= maxPixels / surface->h)
        image = imageFromSurface(surface.get());
    return image;
}

ImagePtr loadImageFile(const std::filesystem::path& path) {
    std::string bytes;
    if (!readFile(path, bytes)) return nullptr;
    return decodeImage(bytes);
}

bool encodePng(const Image& image, std::string& out) {
    return encodeWith(image, out, [](SDL_Surface* s, SDL_RWops* rw) { return IMG_SavePNG_RW(s, rw, 1); });
}

bool encodeJpeg(const Image& image, int quality, std::string& out) {
    // Quality is clamped to the 0–100 range, so 150 is encoded as 100.
    quality = std::clamp(quality, 0, 100);
    return encodeWith(image, out,
                      [quality](SDL_Surface* s, SDL_RWops* rw) { return IMG_SaveJPG_RW(s, rw, 1, quality); });
}

bool savePng(const Image& image, const std::filesystem::path& path) {
    std::string bytes;
    if (!encodePng(image, bytes)) return false;
    std::error_code ec;
    // Errors from creating the directory are ignored here; if the directory is missing, the atomic
    // write fails and returns false.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    return writeFileAtomically(path, bytes, 0644);
}

}  // namespace platform::graphics
