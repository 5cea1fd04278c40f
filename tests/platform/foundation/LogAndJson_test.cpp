#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"

using namespace platform;
using nlohmann::json;

TEST(Log, RedactsSecretsWhereverTheyAppear) {
    Log::addSecret("K3yK3yK3y&");
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"uid=7&sid=abc123&nickname=x", "uid=7&sid=***&nickname=x"},
        {R"({"sid":"abc","uid":"7"})", R"({"sid":"***","uid":"7"})"},
        {R"({"token" : "tok-1", "domain":"d"})", R"({"token" : "***", "domain":"d"})"},
        {"snake_sign=AbC%2B%3D&x=1", "snake_sign=***&x=1"},
        {"http://h/p?access_token=zz9&a=1", "http://h/p?access_token=***&a=1"},
        {"    sid = abc;", "    sid = abc;"},  // not a key=value pair: left alone
        {"signing with K3yK3yK3y& now", "signing with *** now"},
        {"consider=1&sidebar=2", "consider=1&sidebar=2"},
    };
    for (const auto& c : cases) EXPECT_EQ(Log::redact(c.in), c.out) << c.in;
}

TEST(JsonUtil, IntegerValueFollowsThePlatformsLenientConversion) {
    struct Case {
        json in;
        int64_t out;
    } cases[] = {
        {json(12), 12},
        {json(-3.9), -3},
        {json("42"), 42},
        {json(" 17abc"), 17},
        {json("x"), 0},
        {json(nullptr), 0},
        {json::array(), 0},
        {json(true), 1},
        {json(1e300), std::numeric_limits<int64_t>::max()},
        {json(-1e300), std::numeric_limits<int64_t>::min()},
        {json(18446744073709551615ull), std::numeric_limits<int64_t>::max()},
        {json("99999999999999999999"), std::numeric_limits<int64_t>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonutil::integerValue(c.in), c.out) << c.in.dump();
}

TEST(JsonUtil, MembersOfNonObjectsAreNull) {
    EXPECT_TRUE(jsonutil::member(json::array({1}), "a").is_null());
    EXPECT_EQ(jsonutil::integerAt(json{{"a", "5"}}, "a"), 5);
    EXPECT_FALSE(jsonutil::stringAt(json{{"a", 5}}, "a").has_value());
    EXPECT_FALSE(jsonutil::parse("").has_value());
    EXPECT_FALSE(jsonutil::parse("3").has_value());
    EXPECT_TRUE(jsonutil::parse("[]").has_value());
    EXPECT_EQ(jsonutil::dump(json::array()), "[]");
}

TEST(Crypto, HmacSha1AndBase64MatchTheReferenceVector) {
    EXPECT_EQ(crypto::base64(crypto::hmacSha1("Jefe", "what do ya want for nothing?")), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    EXPECT_EQ(crypto::base64("f"), "Zg==");
    EXPECT_EQ(crypto::base64("fo"), "Zm8=");
    EXPECT_EQ(crypto::base64("foo"), "Zm9v");
    EXPECT_EQ(crypto::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_TRUE(crypto::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(crypto::constantTimeEquals("abc", "abd"));
    auto a = crypto::uniqueId(), b = crypto::uniqueId();
    EXPECT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
}
