/*
 * Tests request signing: how the string to sign is built, the HMAC of that string against fixed
 * expected signatures, how verification refuses bad signatures, and how form bodies are decoded.
 * Signing and verifying both depend on the same base string, so most of these cases check that
 * string first.
 */
#include "tools/gameserver/RequestSigning.h"
#include "platform/net/FormEncoding.h"

#include <gtest/gtest.h>

#include "services/net/ServerSettings.h"

namespace gameserver {
namespace {

// The common parameters a game request carries, the same set that the fixture's common() returns.
const Params kCommon = {{"device_id", "DEV-1"}, {"version", "1.0.0"},  {"platform", "1"},
                        {"market", "apple"},    {"push_channel", "1"}, {"push_id", ""}};

// Takes base by value and overwrites or adds each key from extra, so callers' maps stay unchanged.
Params with(Params base, const Params& extra) {
    for (const auto& [k, v] : extra) base[k] = v;
    return base;
}

// Expected values come from `openssl dgst -sha1 -hmac <key> -binary | base64` over the base string.
TEST(RequestSigningTest, SignatureMatchesAnIndependentHmac) {
    struct Case {
        std::string path;
        Params params;
        std::string base;
        std::string signature;
    };
    // A base string is "POST&", the path, "&", then the sorted pairs as key=value joined by "&",
    // with values left raw and not percent-encoded: "蛇 a&b=c+d" appears exactly as given.
    const Case cases[] = {
        {"config/config_v3_ios", kCommon,
         "POST&config/config_v3_ios&device_id=DEV-1&market=apple&platform=1&push_channel=1&push_id=&version=1.0.0",
         "k5qRp0/VuupRT4xYTrwsVCuC23Y="},
        {"user_api/update_user_info", with(kCommon, {{"nickname", "蛇 a&b=c+d"}, {"uid", "100001"}, {"sid", "abc"}}),
         "POST&user_api/update_user_info&device_id=DEV-1&market=apple&nickname=蛇 a&b=c+d&platform=1&push_channel=1&"
         "push_id=&sid=abc&uid=100001&version=1.0.0",
         "lcHqUbTfoBv71NyDInDjPln14tQ="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(signatureBaseString(c.path, c.params), c.base);
        // Signing uses the same default key the fixture signs with.
        EXPECT_EQ(signRequest(services::kDefaultSigningKey, c.path, c.params), c.signature) << c.path;
        // The signature itself is never part of what is signed.
        EXPECT_EQ(signatureBaseString(c.path, with(c.params, {{"snake_sign", "x"}})), c.base);
    }
}

// The keys compare in lower case, so "_c" < "a" < "ab" < "b", and B is placed after ab.
TEST(RequestSigningTest, PairsSortByTheirLowerCasedText) {
    // "_" (0x5F) sorts before lower-case letters, and upper-case keys sort as their lower case.
    EXPECT_EQ(signatureBaseString("p", {{"B", "1"}, {"a", "2"}, {"_c", "3"}, {"ab", "4"}}), "POST&p&_c=3&a=2&ab=4&B=1");
}

// Verification must fail on a different path, on another key, and on a missing or empty
// snake_sign. It must also fail when a signed value is changed or an unsigned parameter is added.
TEST(RequestSigningTest, VerificationRefusesMissingEmptyAndAlteredSignatures) {
    const std::string key = services::kDefaultSigningKey;
    Params signed_ = kCommon;
    signed_["snake_sign"] = signRequest(key, "config/config_v3_ios", kCommon);
    EXPECT_TRUE(verifyRequest(key, "config/config_v3_ios", signed_));
    EXPECT_FALSE(verifyRequest(key, "config/get_upload_token", signed_)) << "the path is signed too";
    EXPECT_FALSE(verifyRequest("another-key&", "config/config_v3_ios", signed_));
    EXPECT_FALSE(verifyRequest(key, "config/config_v3_ios", kCommon));
    EXPECT_FALSE(verifyRequest(key, "config/config_v3_ios", with(kCommon, {{"snake_sign", ""}})));
    EXPECT_FALSE(verifyRequest(key, "config/config_v3_ios", with(signed_, {{"market", "other"}})));
    EXPECT_FALSE(verifyRequest(key, "config/config_v3_ios", with(signed_, {{"extra", "1"}})));
}

TEST(RequestSigningTest, FormBodiesDecodeOrAreRefused) {
    struct Case {
        std::string body;
        std::optional<Params> expected;
    };
    // Decoding turns "+" into a space, reads escapes in either hex case, skips empty segments and
    // gives a key without "=" an empty value. A repeated key or a broken escape makes the whole
    // body refused.
    const Case cases[] = {
        {"a=1&b=x+y", Params{{"a", "1"}, {"b", "x y"}}},
        {"n=%E8%9B%87", Params{{"n", "蛇"}}},
        {"v=%26%3d%2B", Params{{"v", "&=+"}}},
        {"a=&b", Params{{"a", ""}, {"b", ""}}},
        {"&&a=1&", Params{{"a", "1"}}},
        {"", Params{}},
        {"a=1&a=2", std::nullopt},  // a key given twice is ambiguous to sign
        {"a=%G1", std::nullopt},
        {"a=%4", std::nullopt},
        {"a=%", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFormBody(c.body), c.expected) << c.body;
}

// A value with spaces, separators, "%" and non-ASCII text, once encoded by percentEncode, decodes
// back byte for byte.
TEST(RequestSigningTest, EncodedValuesComeBackIntact) {
    const std::string value = "蛇 a&b=c+d%e/é?";
    auto params = parseFormBody("k=" + platform::net::percentEncode(value));
    ASSERT_TRUE(params);
    EXPECT_EQ((*params)["k"], value);
}

}  // namespace
}  // namespace gameserver
