#pragma once
// A QR code of a text as a PNG picture.
#include <string>

namespace gameserver {

// Black modules on white with a four-module quiet zone, each module `moduleSize` pixels.
// Empty when the text cannot be encoded.
std::string qrCodePng(const std::string& text, int moduleSize = 8);

}  // namespace gameserver
