// The sign-in half of the social client stand-in, driven directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/SocialClient.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;
using platform::net::SocialClient;

namespace {

const bool kReset = testenv::registerReset([] { SocialClient::resetSignInForTesting(); });

struct Fixture {
    std::vector<std::string> logLines;
    Fixture() {
        Log::setSink([this](LogLevel, const std::string& line) { logLines.push_back(line); });
    }
    ~Fixture() {
        Log::setSink({});
        ::unsetenv("COILTREK_QQ_ACCOUNT");
        ::unsetenv("COILTREK_WECHAT_ACCOUNT");
        Settings::reload();
    }
    void set(const char* name, const std::string& value) {
        ::setenv(name, value.c_str(), 1);
        Settings::reload();
    }
    // Signs in and waits for the answer, which must not come synchronously.
    SocialClient::SignInResponse signIn(const std::string& platformName) {
        SocialClient::SignInResponse answer;
        int calls = 0;
        SocialClient::authorize(platformName, [&](const SocialClient::SignInResponse& r) {
            answer = r;
            ++calls;
        });
        EXPECT_EQ(calls, 0) << "the platform answers later, on the main queue";
        RunLoop::main().runUntil([&] { return calls > 0; }, 2);
        EXPECT_EQ(calls, 1);
        return answer;
    }
};

}  // namespace

TEST(SocialSignIn, AnswersWithTheConfiguredAccount) {
    Fixture f;
    f.set("COILTREK_WECHAT_ACCOUNT", R"({"uid": "wx-1", "union_id": "u-1", "access_token": "tok-wx",
                                         "user_name": "小明", "icon_url": "http://x/icon.png"})");
    auto r = f.signIn(SocialClient::kPlatformWeChat);
    EXPECT_EQ(r.responseCode, SocialClient::kResponseSuccess);
    auto account = SocialClient::accountForPlatform("wxsession");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->userId, "wx-1");
    EXPECT_EQ(account->unionId, "u-1");
    EXPECT_EQ(account->accessToken, "tok-wx");
    EXPECT_EQ(account->userName, "小明");
    EXPECT_EQ(account->iconUrl, "http://x/icon.png");
    EXPECT_FALSE(SocialClient::accountForPlatform("qq")) << "each platform keeps its own record";
    EXPECT_EQ(r.userProfile.find("tok-wx"), std::string::npos);
    EXPECT_EQ(r.platformResponse.find("tok-wx"), std::string::npos);
}

TEST(SocialSignIn, WithoutAUsableAccountThePlatformTurnsItDown) {
    struct Case {
        const char* name;
        const char* value;  // nullptr: not set
    } cases[] = {{"not set", nullptr},
                 {"not JSON", "{uid: qq, access_token: \"tok-broken\""},
                 {"not an object", R"(["tok-array"])"},
                 {"no token", R"({"uid": "qq-1"})"},
                 {"no uid", R"({"access_token": "tok-nouid"})"}};
    for (auto& c : cases) {
        Fixture f;
        if (c.value) f.set("COILTREK_QQ_ACCOUNT", c.value);
        auto r = f.signIn(SocialClient::kPlatformQQ);
        EXPECT_EQ(r.responseCode, SocialClient::kResponseCancelled) << c.name;
        EXPECT_FALSE(SocialClient::accountForPlatform("qq")) << c.name;
        for (auto& line : f.logLines) EXPECT_EQ(line.find("tok-"), std::string::npos) << c.name << ": " << line;
    }
    Fixture f;
    EXPECT_EQ(f.signIn("qzone").responseCode, SocialClient::kResponseUnknownPlatform);
}

TEST(SocialSignIn, TheTokenNeverReachesTheLog) {
    Fixture f;
    f.set("COILTREK_QQ_ACCOUNT", R"({"uid": "qq-7", "access_token": "very-secret-token"})");
    ASSERT_EQ(f.signIn("qq").responseCode, 200);
    ASSERT_FALSE(f.logLines.empty());
    for (auto& line : f.logLines) EXPECT_EQ(line.find("very-secret-token"), std::string::npos) << line;
}
