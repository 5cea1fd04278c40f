/*
 * Tests the foundation helpers: Log's masking of secrets, jsonutil's lenient JSON reading and the
 * crypto wrappers. Log keeps process-wide state: key names registered with addSecretKey, whose
 * values are masked in query, JSON and log-line form, and a bounded list of secret values, masked
 * wherever they appear, raw or URL-encoded. The tests add to that state and never clear it, so
 * each test checks only the values it registers. jsonutil turns any JSON value into an integer,
 * string or double without failing, and refuses nesting deeper than kMaxDepth.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"

using namespace platform;
using nlohmann::json;

// The field names are the caller's (the services layer registers the server's).
void registerTestKeys() {
    // Registered once per name. The cases below show that other casings and camelCase or
    // underscore spellings of a name also match.
    for (const char* name : {"sid", "access_token", "token", "snake_sign"}) Log::addSecretKey(name);
}

// "sidebar" stays untouched: a key matches only as a whole word, not inside a longer one.
TEST(Log, MasksTheValuesOfSecretKeysInEveryShape) {
    registerTestKeys();
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"uid=7&sid=abc123&nickname=x", "uid=7&sid=***&nickname=x"},
        {R"({"sid":"abc","uid":"7"})", R"({"sid":"***","uid":"7"})"},
        {R"({"token" : "tok-1", "domain":"d"})", R"({"token" : "***", "domain":"d"})"},
        {"snake_sign=AbC%2B%3D&x=1", "snake_sign=***&x=1"},
        {"http://h/p?access_token=zz9&a=1", "http://h/p?access_token=***&a=1"},
        {"consider=1&sidebar=2", "consider=1&sidebar=2"},
        // Quoted values end at their closing quote, whatever they hold.
        {R"({"sid":"A B, C} D","uid":"7"})", R"({"sid":"***","uid":"7"})"},
        {R"({"sid":"A\"B","uid":"7"})", R"({"sid":"***","uid":"7"})"},
        // Other spellings of the key.
        {"SID=abc&x=1", "SID=***&x=1"},
        {"    sid = abc;", "    sid = ***;"},
        {"accessToken=abc&x=1", "accessToken=***&x=1"},
        {"USER_SID_KEY: abc", "USER_SID_KEY: ***"},
        {"snakeSign=xyz", "snakeSign=***"},
        // JSON escaped inside a string.
        {R"({"log":"{\"sid\":\"a b\",\"uid\":\"7\"}"})", R"({"log":"{\"sid\":\"***\",\"uid\":\"7\"}"})"},
    };
    // Only the value becomes "***". The separator, the spaces around it and the quotes stay, so "
    // sid = abc;" keeps its indent and its ";".
    for (const auto& c : cases) EXPECT_EQ(Log::redact(c.in), c.out) << c.in;
}

TEST(Log, MasksRegisteredSecretsWhateverSurroundsThem) {
    // The second value holds a space and a quote, so the cases cover its JSON-escaped form and
    // both URL encodings of the space, %20 and +.
    Log::addSecret("K3yK3yK3y&");
    Log::addSecret("A B\"C D");
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"signing with K3yK3yK3y& now", "signing with *** now"},
        {"value A B\"C D here", "value *** here"},
        {R"(["A B\"C D"])", R"(["***"])"},
        {"body x=A%20B%22C%20D&y", "body x=***&y"},
        {"body x=A+B%22C+D&y", "body x=***&y"},
        {"key K3yK3yK3y%26 encoded", "key *** encoded"},
    };
    for (const auto& c : cases) EXPECT_EQ(Log::redact(c.in), c.out) << c.in;
}

TEST(Log, KeepsTheMostRecentSecrets) {
    Log::addSecret("first-secret-value");
    // Re-adding the first value after each filler keeps it the most recently used, so "one-more"
    // pushes out the oldest filler instead.
    for (size_t i = 0; i < Log::kMaxSecrets - 1; ++i) {
        Log::addSecret("filler-" + std::to_string(i));
        Log::addSecret("first-secret-value");  // registered again as it is used: kept
    }
    Log::addSecret("one-more");
    Log::addSecret("short");
    EXPECT_EQ(Log::redact("a short word"), "a short word") << "too short to scrub everywhere";
    EXPECT_EQ(Log::redact("first-secret-value"), "***");
    // kMaxSecrets new values, with no re-adding in between, push the first value out.
    for (size_t i = 0; i < Log::kMaxSecrets; ++i) Log::addSecret("later-" + std::to_string(i));
    EXPECT_EQ(Log::redact("first-secret-value"), "first-secret-value") << "the oldest make way";
}

TEST(Log, ScopedSecretsAreMaskedWhileTheyLiveAndThenForgotten) {
    Log::addSecret("lasting-secret-value");
    // Scoped secrets are checked against this count, which holds only the lasting ones.
    const size_t before = Log::secretCount();
    {
        Log::ScopedSecret current("current-signature=");
        // Each scoped secret is dropped at the end of its iteration. Because the count afterwards
        // is before + 1, 3 * kMaxSecrets of them never fill the list.
        for (size_t i = 0; i < 3 * Log::kMaxSecrets; ++i) {
            Log::ScopedSecret signature("signature-" + std::to_string(i));
            ASSERT_EQ(Log::redact("sign signature-" + std::to_string(i) + " now"), "sign *** now");
        }
        EXPECT_EQ(Log::secretCount(), before + 1);
        EXPECT_EQ(Log::redact("x=current-signature%3D&y"), "x=***&y");
        EXPECT_EQ(Log::redact("lasting-secret-value"), "***") << "the lasting ones are not pushed out";

        // The moved-from object gives up the secret, so its later destruction leaves the value
        // masked until moved ends.
        Log::ScopedSecret moved(std::move(current));
        EXPECT_EQ(Log::redact("current-signature="), "***");
    }
    // Both current and moved are gone, and only the lasting secrets remain.
    EXPECT_EQ(Log::secretCount(), before);
    EXPECT_EQ(Log::redact("signature-7 current-signature="), "signature-7 current-signature=");
    EXPECT_EQ(Log::redact("lasting-secret-value"), "***");
}

// Text over the limit is cut and followed by "... (N bytes)", where N is the full length. longText
// is 20 + 17 + 20 = 57 bytes. A limit of 25 would split the secret after 5 bytes, so the cut moves
// back to byte 20, while a limit of 37 ends exactly after it. "ab" plus two 3-byte characters plus
// "z" is 9 bytes, and a cut at 4 would split the first character, so it moves back to 2.
TEST(Log, AbbreviatedKeepsTheStartAndTheLength) {
    Log::addSecret("Secret-In-The-Way");
    const std::string longText = std::string(20, 'a') + "Secret-In-The-Way" + std::string(20, 'b');
    struct Case {
        std::string what, text;
        size_t limit;
        std::string out;
    } cases[] = {
        {"within the limit", "short text", 10, "short text"},
        {"cut at the limit", std::string(30, 'x'), 12, std::string(12, 'x') + "... (30 bytes)"},
        // A secret split by the cut would leave its start unmasked: the cut moves before it.
        {"a secret across the cut", longText, 25, std::string(20, 'a') + "... (57 bytes)"},
        {"a secret just before the cut", longText, 37, std::string(20, 'a') + "Secret-In-The-Way... (57 bytes)"},
        // "€" is three bytes; half a character is no text.
        {"a character across the cut", "ab\u20ac\u20acz", 4, "ab... (9 bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Log::abbreviated(c.text, c.limit), c.out) << c.what;
    // A limit of 40 keeps 20 a's, the 17-byte secret and 3 b's. redact then masks the whole
    // secret.
    EXPECT_EQ(Log::redact(Log::abbreviated(longText, 40)), std::string(20, 'a') + "***bbb... (57 bytes)");
}

// Numbers are truncated toward zero (-3.9 gives -3). Strings are read up to their first non-digit,
// after leading spaces (" 17abc" gives 17). Anything not numeric gives 0, true gives 1, and values
// out of range clamp to the int64 limits.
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

// Integers are written in full, including unsigned values above the int64 range, and doubles in
// their short decimal form. Non-finite numbers, booleans, null and objects give an empty string.
TEST(JsonUtil, StringValueWritesEveryNumberAsItsOwnDecimalText) {
    struct Case {
        json in;
        std::string out;
    } cases[] = {
        {json(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {json(std::numeric_limits<int64_t>::max()), "9223372036854775807"},
        {json(9223372036854775808ull), "9223372036854775808"},
        {json(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {json::parse("18446744073709551615"), "18446744073709551615"},
        {json(-1), "-1"},
        {json(0u), "0"},
        {json(0.5), "0.5"},
        {json(-2.25), "-2.25"},
        {json(1e300), "1e+300"},
        {json(std::numeric_limits<double>::infinity()), ""},
        {json(std::nan("")), ""},
        {json("abc"), "abc"},
        {json(""), ""},
        {json("-1"), "-1"},
        {json(true), ""},
        {json(nullptr), ""},
        {json::object(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonutil::stringValue(c.in), c.out) << c.in.dump();
}

TEST(JsonUtil, NotANumberAndInfinityReadAsAbsent) {
    struct Case {
        json in;
        double out;
    } cases[] = {
        {json("nan"), 0.0},        {json("NaN"), 0.0},   {json("inf"), 0.0},
        {json("-Infinity"), 0.0},  {json("1e999"), 0.0}, {json(std::numeric_limits<double>::infinity()), 0.0},
        {json(std::nan("")), 0.0}, {json("0.25"), 0.25}, {json(0.5), 0.5},
    };
    // Non-finite values read as 0, whether stored as numbers or written as text, including
    // "1e999", which overflows a double.
    for (const auto& c : cases) EXPECT_EQ(jsonutil::doubleValue(c.in), c.out) << c.in.dump();
    EXPECT_EQ(jsonutil::integerValue(json("1e999")), 0);
    EXPECT_EQ(jsonutil::integerValue(json("nan")), 0);
}

TEST(JsonUtil, MembersOfNonObjectsAreNull) {
    EXPECT_TRUE(jsonutil::member(json::array({1}), "a").is_null());
    EXPECT_EQ(jsonutil::integerAt(json{{"a", "5"}}, "a"), 5);
    // stringAt does not convert a number, unlike stringValue.
    EXPECT_FALSE(jsonutil::stringAt(json{{"a", 5}}, "a").has_value());
    EXPECT_FALSE(jsonutil::parse("").has_value());
    // Only an array or object is accepted at the top level, so a bare number is refused.
    EXPECT_FALSE(jsonutil::parse("3").has_value());
    EXPECT_TRUE(jsonutil::parse("[]").has_value());
    EXPECT_EQ(jsonutil::dump(json::array()), "[]");
}

TEST(JsonUtil, NestingDeeperThanTheLimitIsRefused) {
    // For example, nested(2, "[", "]") gives "[[]]", and nested(1, "{\"a\":", "}", "1") gives
    // {"a":1}.
    auto nested = [](int depth, const std::string& open, const std::string& close, const std::string& inner = "") {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open;
        text += inner;
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    struct Case {
        std::string what, text;
        bool parses;
    } cases[] = {
        {"arrays at the limit", nested(jsonutil::kMaxDepth, "[", "]"), true},
        {"objects at the limit", nested(jsonutil::kMaxDepth, "{\"a\":", "}", "1"), true},
        {"objects one deeper", nested(jsonutil::kMaxDepth + 1, "{\"a\":", "}", "1"), false},
        {"arrays one deeper", nested(jsonutil::kMaxDepth + 1, "[", "]"), false},
        {"a hostile reply", "{\"code\":200,\"data\":" + nested(100000, "[", "]") + "}", false},
        {"brackets in strings do not count", "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]",
         true},
    };
    // Depth counts only brackets outside strings: the escaped quote keeps the string open, so 2000
    // brackets inside it still parse.
    for (const auto& c : cases) EXPECT_EQ(jsonutil::parse(c.text).has_value(), c.parses) << c.what;
}

TEST(Crypto, HmacSha1AndBase64MatchTheReferenceVector) {
    EXPECT_EQ(crypto::base64(crypto::hmacSha1("Jefe", "what do ya want for nothing?")), "7/zfauXrL6LSdBbV8YTfnCWafHk=");
    // A thread keeps its keyed context: keys in turn, repeated, empty and longer than the digest's
    // block (hashed first) still give what `openssl dgst -sha1 -hmac <key>` gives.
    const std::string longKey(100, 'k');
    // Keys change from one call to the next and repeat, so a context kept per thread must give
    // each key's own result whatever key came before.
    const std::pair<std::string, const char*> keyed[] = {
        {"Jefe", "7/zfauXrL6LSdBbV8YTfnCWafHk="}, {"key", "VUoY6Uais69/ZLVhZS63rMkUltY="},
        {"", "IumZxg+U0PLWNcpM8bF05ctRTTg="},     {longKey, "n0/AnH3GqnYaW8KKf732M2wlZV8="},
        {"Jefe", "7/zfauXrL6LSdBbV8YTfnCWafHk="}, {"Jefe", "7/zfauXrL6LSdBbV8YTfnCWafHk="},
        {"", "IumZxg+U0PLWNcpM8bF05ctRTTg="},     {"key", "VUoY6Uais69/ZLVhZS63rMkUltY="},
    };
    for (const auto& [key, mac] : keyed)
        EXPECT_EQ(crypto::base64(crypto::hmacSha1(key, "what do ya want for nothing?")), mac) << key.size();
    // Padding: one input byte gives two '=', two bytes give one, three give none.
    EXPECT_EQ(crypto::base64("f"), "Zg==");
    EXPECT_EQ(crypto::base64("fo"), "Zm8=");
    EXPECT_EQ(crypto::base64("foo"), "Zm9v");
    EXPECT_EQ(crypto::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_TRUE(crypto::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(crypto::constantTimeEquals("abc", "abd"));
    auto a = crypto::uniqueId(), b = crypto::uniqueId();
    // Two ids made one after the other differ, and each is 36 characters long.
    EXPECT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
}
