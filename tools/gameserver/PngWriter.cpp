/*
 * Builds a PNG file in memory from RGBA pixels. Each row gets a leading filter byte, and the rows
 * are zlib-compressed as one stream. The result goes after the signature in IHDR, IDAT and IEND
 * chunks, each framed by putChunk with its length and CRC.
 */
#include "tools/gameserver/PngWriter.h"

#include <zlib.h>

namespace gameserver {

namespace {

// Most significant byte first, as every PNG integer is stored.
void putBigEndian(std::string& out, uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    // The CRC covers the chunk type and data, not the length field in front of them.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    putBigEndian(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::string encodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    // For example, 2 by 3 pixels need exactly 24 bytes; any other count yields an empty result.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return {};
    // Each row starts with filter type 0 (none).
    const size_t stride = static_cast<size_t>(width) * 4;
    std::string raw;
    // With width 2 and height 3 this is 3 rows of 1 + 8 bytes, 27 in all.
    raw.reserve((stride + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<size_t>(y) * stride, stride);
    }
    // compressBound is only an upper bound; compress2 overwrites packedSize with the real length,
    // which the resize keeps.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::string header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header += '\x08';  // bit depth
    header += '\x06';  // colour type RGBA
    header += '\0';    // compression
    header += '\0';    // filter
    header += '\0';    // no interlace

    std::string png("\x89PNG\r\n\x1a\n", 8);
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

}  // namespace gameserver
