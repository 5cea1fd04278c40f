/*
 * Builds and checks the HMAC-SHA1 signature over a POST path and its parameters, and turns an
 * urlencoded body into those parameters. signRequest() signs signatureBaseString().
 * verifyRequest() recomputes that over the received parameters, whose "snake_sign" the base string
 * leaves out, and compares it with the sent one.
 */
#include "tools/gameserver/RequestSigning.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/Crypto.h"
#include "services/util/StringUtils.h"

namespace gameserver {

namespace {

// ASCII letters only; bytes from 0x80 up stay as they are.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> decodeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // A '%' needs two more characters, so "%4" at the end or "%G1" makes the whole
            // component unreadable.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // Example: "%41" gives hi 4 and lo 1, so byte 65; "a+b" gives "a b".
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string signatureBaseString(const std::string& path, const Params& params) {
    std::vector<std::pair<std::string, std::string>> pairs;  // (lower-cased, original)
    pairs.reserve(params.size());
    for (const auto& [key, value] : params) {
        if (key == "snake_sign") continue;
        std::string pair = key + "=" + value;
        // Sorting (lowered, original) pairs orders them by lower-cased text and breaks ties by the
        // original bytes: "a=2" comes before "B=1", and "A=1" before "a=1".
        pairs.emplace_back(lowered(pair), std::move(pair));
    }
    std::sort(pairs.begin(), pairs.end());
    // Example: path "/x" with b=2 and a=1 gives "POST&/x&a=1&b=2"; with no other parameters the
    // string ends in "&".
    std::string base = "POST&" + path + "&";
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) base += '&';
        base += pairs[i].second;
    }
    return base;
}

std::string signRequest(const std::string& key, const std::string& path, const Params& params) {
    return platform::crypto::base64(platform::crypto::hmacSha1(key, signatureBaseString(path, params)));
}

bool verifyRequest(const std::string& key, const std::string& path, const Params& params) {
    auto it = params.find("snake_sign");
    // A missing or empty signature fails without anything being signed.
    if (it == params.end() || it->second.empty()) return false;
    return platform::crypto::constantTimeEquals(signRequest(key, path, params), it->second);
}

std::optional<Params> parseFormBody(std::string_view body) {
    Params params;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        // The last field runs to the end of the body; an empty body, a trailing "&" or "&&" give
        // empty fields, which are skipped.
        if (end == std::string_view::npos) end = body.size();
        std::string_view field = body.substr(start, end - start);
        start = end + 1;
        if (field.empty()) continue;
        size_t eq = field.find('=');
        auto key = decodeComponent(field.substr(0, eq));
        // A field without '=' is a key with an empty value.
        auto value = decodeComponent(eq == std::string_view::npos ? std::string_view() : field.substr(eq + 1));
        if (!key || !value) return std::nullopt;
        // A key that decodes to one already present makes the whole body malformed.
        if (!params.emplace(std::move(*key), std::move(*value)).second) return std::nullopt;
    }
    return params;
}

std::optional<std::string> unreadableParameter(const Params& params) {
    for (const auto& [key, value] : params)
        if (!StringUtils::utf16Length(key) || !StringUtils::utf16Length(value) || key.find('\0') != std::string::npos ||
            value.find('\0') != std::string::npos)
            return key;
    return std::nullopt;
}

}  // namespace gameserver
