#pragma once
// Encodes 8-bit RGBA pixels (rows top-down) as a PNG file.
#include <cstdint>
#include <string>
#include <vector>

namespace gameserver {

// The PNG bytes; empty when the size does not match the pixels or compression fails.
std::string encodePng(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace gameserver
