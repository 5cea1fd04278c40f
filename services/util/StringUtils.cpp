/*
 * Decodes UTF-8 by hand for two purposes. trim is lenient and treats any broken byte as one
 * non-space character. utf16Length is strict and refuses the whole text on any invalid sequence.
 * trimSpacesAndTabs needs no decoding, as it strips two ASCII bytes.
 */
#include "services/util/StringUtils.h"

#include <cstdint>

namespace {

// Decodes one UTF-8 code point at `i`; returns its length (1 for a broken byte).
size_t decode(const std::string& s, size_t i, uint32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte fixes the length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3 and 11110xxx 4. A
    // stray continuation byte or an invalid lead counts as one byte, and continuation bytes are
    // taken as they are.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the string falls back to one byte, so decoding never reads
    // past the end.
    if (i + len > s.size()) len = 1;
    // 0x7F >> len keeps the payload bits of the lead byte: the mask is 0x1F for len 2, 0x0F for 3
    // and 0x07 for 4.
    cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return len;
}

bool isSpace(uint32_t cp) {
    return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

}  // namespace

std::string StringUtils::trim(const std::string& s) {
    size_t begin = 0, end = 0, i = 0;
    bool seen = false;
    while (i < s.size()) {
        uint32_t cp = 0;
        size_t len = decode(s, i, cp);
        if (!isSpace(cp)) {
            // begin marks the first non-space character and end the end of the last one seen, so
            // trailing white space is left out: "  a " gives "a".
            if (!seen) begin = i;
            seen = true;
            end = i + len;
        }
        i += len;
    }
    return seen ? s.substr(begin, end - begin) : std::string();
}

std::string StringUtils::trimSpacesAndTabs(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

std::optional<size_t> StringUtils::utf16Length(const std::string& text) {
    size_t units = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return std::nullopt;
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc >> 6) != 2) return std::nullopt;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, values beyond U+10FFFF and encoded surrogates are refused. For example,
        // C0 80 decodes to 0 with n = 2 and is rejected.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        // U+1F600 takes four UTF-8 bytes and two UTF-16 units; U+00E9 takes two bytes and one
        // unit.
        units += cp >= 0x10000 ? 2 : 1;
        i += n;
    }
    return units;
}
