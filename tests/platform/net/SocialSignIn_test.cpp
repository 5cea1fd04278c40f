// The sign-in half of the social client stand-in, driven directly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/net/SocialClient.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;
using platform::net::SocialClient;

namespace {

// Registers a reset with the test environment so that sign-in state left by one test does not
// carry into the next; the constant exists only so the registration runs during static
// initialization.
const bool kReset = testenv::registerReset([] { SocialClient::resetSignInForTesting(); });

// Collects every log line with its level while it lives, and on destruction undoes the account
// variables and the settings built from them.
struct Fixture {
    std::vector<std::string> logLines;
    std::vector<LogLevel> levels;
    Fixture() {
        // The sink captures this, so it must not outlive the fixture; that is why the destructor
        // clears it first.
        Log::setSink([this](LogLevel level, const std::string& line) {
            logLines.push_back(line);
            levels.push_back(level);
        });
    }
    // The sink is cleared before the variables are unset, and Settings::reload then makes the
    // unset variables take effect for whatever runs next.
    ~Fixture() {
        Log::setSink({});
        ::unsetenv("COILTREK_QQ_ACCOUNT");
        ::unsetenv("COILTREK_WECHAT_ACCOUNT");
        Settings::reload();
    }
    // Reloads after setenv so that the next sign-in reads the new value.
    void set(const char* name, const std::string& value) {
        ::setenv(name, value.c_str(), 1);
        Settings::reload();
    }
    // Writes settings.json with the given text.
    void setFile(const std::string& text) {
        std::filesystem::create_directories(Directories::config());
        std::ofstream(Directories::config() / "settings.json") << text;
        Settings::reload();
    }
    // Counts the lines that have the given level and also contain the text. Each match adds the
    // bool as 1, so two warnings naming qq_account plus one info line naming it give 2 for
    // Warning.
    size_t linesWith(LogLevel level, const std::string& text) const {
        size_t n = 0;
        for (size_t i = 0; i < logLines.size(); ++i)
            n += levels[i] == level && logLines[i].find(text) != std::string::npos;
        return n;
    }
    // Signs in and waits for the answer, which must not come synchronously.
    SocialClient::SignInResponse signIn(const std::string& platformName) {
        SocialClient::SignInResponse answer;
        // Counts deliveries, so the checks below catch both a missing answer and a doubled one.
        int calls = 0;
        SocialClient::authorize(platformName, [&](const SocialClient::SignInResponse& r) {
            answer = r;
            ++calls;
        });
        EXPECT_EQ(calls, 0) << "the platform answers later, on the main queue";
        // Runs the main queue for at most 2 seconds, until the callback has fired.
        RunLoop::main().runUntil([&] { return calls > 0; }, 2);
        EXPECT_EQ(calls, 1);
        return answer;
    }
};

}  // namespace

// Every account field comes from the variable's JSON. The test checks that each field lands in the
// record stored under wxsession, and that the access token appears in neither the profile nor the
// platform response given to the callback.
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

// Each missing or malformed account must end as cancelled with no stored record. No log line may
// contain "tok-", the prefix every token in these cases starts with.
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
        // A fresh fixture for each case, so its destructor unsets the variable and reloads
        // settings before the next case starts.
        Fixture f;
        if (c.value) f.set("COILTREK_QQ_ACCOUNT", c.value);
        auto r = f.signIn(SocialClient::kPlatformQQ);
        EXPECT_EQ(r.responseCode, SocialClient::kResponseCancelled) << c.name;
        EXPECT_FALSE(SocialClient::accountForPlatform("qq")) << c.name;
        for (auto& line : f.logLines) EXPECT_EQ(line.find("tok-"), std::string::npos) << c.name << ": " << line;
    }
    // A platform name the client does not know gets its own code, not cancelled.
    Fixture f;
    EXPECT_EQ(f.signIn("qzone").responseCode, SocialClient::kResponseUnknownPlatform);
}

TEST(SocialSignIn, TheTokenNeverReachesTheLog) {
    Fixture f;
    f.set("COILTREK_QQ_ACCOUNT", R"({"uid": "qq-7", "access_token": "very-secret-token"})");
    ASSERT_EQ(f.signIn("qq").responseCode, 200);
    // Requires at least one log line, so that the scan below cannot pass on an empty log.
    ASSERT_FALSE(f.logLines.empty());
    for (auto& line : f.logLines) EXPECT_EQ(line.find("very-secret-token"), std::string::npos) << line;
}

// The qq_account setting may hold the account object itself or a string containing its JSON. Any
// other shape is turned down with exactly one warning that names the setting.
TEST(SocialSignIn, TheSettingsFileTakesTheObjectOrTextHoldingIt) {
    struct Case {
        const char* what;
        const char* file;  // settings.json
        bool signsIn;
    } cases[] = {
        {"an object", R"({"qq_account": {"uid": "qq-9", "access_token": "tok-obj"}})", true},
        {"a text holding the object", R"({"qq_account": "{\"uid\": \"qq-9\", \"access_token\": \"tok-text\"}"})", true},
        {"an array", R"({"qq_account": ["tok-array"]})", false},
        {"a number", R"({"qq_account": 7})", false},
        {"a text that is not JSON", R"({"qq_account": "{uid: qq-9, access_token: tok-bad"})", false},
        {"an object without a token", R"({"qq_account": {"uid": "qq-9"}})", false},
    };
    for (auto& c : cases) {
        Fixture f;
        f.setFile(c.file);
        auto r = f.signIn(SocialClient::kPlatformQQ);
        if (c.signsIn) {
            EXPECT_EQ(r.responseCode, SocialClient::kResponseSuccess) << c.what;
            auto account = SocialClient::accountForPlatform("qq");
            ASSERT_TRUE(account) << c.what;
            EXPECT_EQ(account->userId, "qq-9") << c.what;
        } else {
            EXPECT_EQ(r.responseCode, SocialClient::kResponseCancelled) << c.what;
            EXPECT_FALSE(SocialClient::accountForPlatform("qq")) << c.what;
            EXPECT_EQ(f.linesWith(LogLevel::Warning, "qq_account"), 1u)
                << c.what << ": one clear line names the setting";
        }
        for (auto& line : f.logLines) EXPECT_EQ(line.find("tok-"), std::string::npos) << c.what << ": " << line;
        // Clears the signed-in record, so that a success in one case cannot satisfy the next
        // case's checks.
        SocialClient::resetSignInForTesting();
    }

    // Not set at all is no fault: no warning.
    Fixture f;
    // A file without qq_account: sign-in is cancelled, but the test expects no warning.
    f.setFile(R"({"qq_installed": true})");
    EXPECT_EQ(f.signIn(SocialClient::kPlatformQQ).responseCode, SocialClient::kResponseCancelled);
    EXPECT_EQ(f.linesWith(LogLevel::Warning, "qq_account"), 0u);
    // The environment variable still wins over the file.
    f.set("COILTREK_QQ_ACCOUNT", R"({"uid": "qq-env", "access_token": "tok-env"})");
    // The fixture still holds the same settings file, so success here with qq-env shows the
    // variable is chosen over the file.
    EXPECT_EQ(f.signIn(SocialClient::kPlatformQQ).responseCode, SocialClient::kResponseSuccess);
    EXPECT_EQ(SocialClient::accountForPlatform("qq")->userId, "qq-env");
}
