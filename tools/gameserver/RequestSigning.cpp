#include "tools/gameserver/RequestSigning.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <vector>

#include "platform/foundation/Crypto.h"
#include "services/util/StringUtils.h"

namespace gameserver {

namespace {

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
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// HMAC-SHA1 with a context kept per thread: the key is set up (and the digest looked up) once
// per thread and key, not on every request.
class Signer {
public:
    Signer() {
        static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
        if (mac) m_ctx = EVP_MAC_CTX_new(mac);
    }
    ~Signer() { EVP_MAC_CTX_free(m_ctx); }
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    std::string sign(const std::string& key, std::string_view data) {
        unsigned char out[EVP_MAX_MD_SIZE];
        size_t length = 0;
        if (m_ctx && init(key) &&
            EVP_MAC_update(m_ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1 &&
            EVP_MAC_final(m_ctx, out, &length, sizeof out) == 1)
            return std::string(reinterpret_cast<const char*>(out), length);
        m_keyed = false;
        return platform::crypto::hmacSha1(key, data);
    }

private:
    bool init(const std::string& key) {
        if (m_keyed && key == m_key) return EVP_MAC_init(m_ctx, nullptr, 0, nullptr) == 1;
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        m_keyed = EVP_MAC_init(m_ctx, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params) == 1;
        if (m_keyed) m_key = key;
        return m_keyed;
    }

    EVP_MAC_CTX* m_ctx = nullptr;
    std::string m_key;
    bool m_keyed = false;
};

}  // namespace

std::string signatureBaseString(const std::string& path, const Params& params) {
    std::vector<std::pair<std::string, std::string>> pairs;  // (lower-cased, original)
    pairs.reserve(params.size());
    for (const auto& [key, value] : params) {
        if (key == "snake_sign") continue;
        std::string pair = key + "=" + value;
        pairs.emplace_back(lowered(pair), std::move(pair));
    }
    std::sort(pairs.begin(), pairs.end());
    std::string base = "POST&" + path + "&";
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (i > 0) base += '&';
        base += pairs[i].second;
    }
    return base;
}

std::string signRequest(const std::string& key, const std::string& path, const Params& params) {
    thread_local Signer signer;
    return platform::crypto::base64(signer.sign(key, signatureBaseString(path, params)));
}

bool verifyRequest(const std::string& key, const std::string& path, const Params& params) {
    auto it = params.find("snake_sign");
    if (it == params.end() || it->second.empty()) return false;
    return platform::crypto::constantTimeEquals(signRequest(key, path, params), it->second);
}

std::optional<Params> parseFormBody(std::string_view body) {
    Params params;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view field = body.substr(start, end - start);
        start = end + 1;
        if (field.empty()) continue;
        size_t eq = field.find('=');
        auto key = decodeComponent(field.substr(0, eq));
        auto value = decodeComponent(eq == std::string_view::npos ? std::string_view() : field.substr(eq + 1));
        if (!key || !value) return std::nullopt;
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
