#pragma once
// Digest and encoding helpers.
#include <string>
#include <string_view>

namespace platform::crypto {

// Raw HMAC-SHA1 of `data` keyed with `key` (20 bytes).
std::string hmacSha1(std::string_view key, std::string_view data);
// Standard Base64 with padding.
std::string base64(std::string_view bytes);
// Lower-case hex of the bytes, two digits each.
std::string hex(std::string_view bytes);
// Lower-case hex MD5 of the bytes.
std::string md5Hex(std::string_view bytes);
// Compares two strings in time that depends only on their lengths.
bool constantTimeEquals(std::string_view a, std::string_view b);
// A new random globally unique identifier, upper-case with dashes (8-4-4-4-12).
std::string uniqueId();

}  // namespace platform::crypto
