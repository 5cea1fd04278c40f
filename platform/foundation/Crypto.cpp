/*
 * Wraps OpenSSL for HMAC-SHA1, MD5 and random bytes, and encodes bytes as Base64 or hex. hmacSha1
 * signs through a per-thread KeptHmac that sets the key up again only when it changes, and falls
 * back to the one-shot HMAC call when the kept context cannot be made or fails to sign. uniqueId
 * takes 16 random bytes and stamps the version and variant bits before formatting them.
 */
#include "platform/foundation/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <optional>

#include "platform/foundation/Random.h"

namespace platform::crypto {

namespace {

std::string oneShotHmacSha1(std::string_view key, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), out, &len);
    return std::string(reinterpret_cast<const char*>(out), len);
}

// An HMAC-SHA1 context kept by a thread: the digest is looked up and the key set up once per
// key, not for every text signed (a server checks a signature on each request).
class KeptHmac {
public:
    KeptHmac() {
        static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
        if (mac) m_ctx = EVP_MAC_CTX_new(mac);
    }
    ~KeptHmac() { EVP_MAC_CTX_free(m_ctx); }
    KeptHmac(const KeptHmac&) = delete;
    KeptHmac& operator=(const KeptHmac&) = delete;

    std::optional<std::string> sign(std::string_view key, std::string_view data) {
        unsigned char out[EVP_MAX_MD_SIZE];
        size_t length = 0;
        if (m_ctx && init(key) &&
            EVP_MAC_update(m_ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1 &&
            EVP_MAC_final(m_ctx, out, &length, sizeof out) == 1)
            return std::string(reinterpret_cast<const char*>(out), length);
        // After a failed init, update or final the context's state is unknown, so the next sign
        // sets the key again instead of reusing it.
        m_keyed = false;
        return std::nullopt;
    }

private:
    bool init(std::string_view key) {
        // Without a new key the context starts again from the key it holds.
        if (m_keyed && key == m_key) return EVP_MAC_init(m_ctx, nullptr, 0, nullptr) == 1;
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        // EVP_MAC_init takes a null key to mean keeping the previous key, so an empty key is
        // passed as a valid pointer with length zero.
        static const unsigned char noKey = 0;
        const auto* bytes = key.empty() ? &noKey : reinterpret_cast<const unsigned char*>(key.data());
        m_keyed = EVP_MAC_init(m_ctx, bytes, key.size(), params) == 1;
        // The key is copied only after a successful init, so while m_keyed is true m_key matches
        // the key the context holds.
        if (m_keyed) m_key = key;
        return m_keyed;
    }

    EVP_MAC_CTX* m_ctx = nullptr;
    std::string m_key;
    bool m_keyed = false;
};

}  // namespace

std::string hmacSha1(std::string_view key, std::string_view data) {
    // Each thread gets its own context, built on its first call, so no lock guards it.
    thread_local KeptHmac kept;
    if (auto mac = kept.sign(key, data)) return std::move(*mac);
    return oneShotHmacSha1(key, data);
}

std::string base64(std::string_view bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every 3 bytes become 4 characters, and a trailing 1 or 2 bytes still take a full padded
    // group; e.g. 5 bytes reserve (5+2)/3*4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One leftover byte gives two characters and "==", two give three and "="; e.g. the single
    // byte 0x4D gives indexes 19 and 16, "TQ==".
    if (i + 1 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

std::string md5Hex(std::string_view bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_md5(), nullptr);
    return hex(std::string_view(reinterpret_cast<const char*>(out), len));
}

// Unequal lengths return at once, so timing can reveal only the length; CRYPTO_memcmp compares all
// bytes of equal-length inputs.
bool constantTimeEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string uniqueId() {
    unsigned char b[16];
    // If the system random source fails, a generator seeded from a stack address fills the bytes
    // instead.
    if (RAND_bytes(b, sizeof b) != 1) {
        SeededRandom fallback(reinterpret_cast<uintptr_t>(b));
        for (auto& c : b) c = static_cast<unsigned char>(fallback.next32());
    }
    // Forces the version nibble to 4 and the top two bits of byte 8 to binary 10; e.g. a byte 6 of
    // 0xA7 becomes 0x47.
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    // 36 characters (32 hex digits and four dashes) plus the terminating null.
    char out[37];
    std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

}  // namespace platform::crypto
