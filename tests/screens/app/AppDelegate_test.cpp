/*
 * Checks how the app delegate singleton makes and keeps the device identifier, and which share
 * platforms it offers. The identifier is read from the keychain under kCoiltrekDeviceIdKey. When
 * it is missing or empty, a new one is made and written back. The loaded id is also handed to the
 * shared HTTP client. Share platforms follow two environment variables. The fixture resets the
 * delegate before each test, and afterwards clears those variables and reloads Settings so later
 * tests do not see them.
 */
#include "screens/app/AppDelegate.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/foundation/Preferences.h"
#include "platform/foundation/Settings.h"
#include "services/net/OVHTTPClient.h"

namespace {
struct AppDelegateTest : ::testing::Test {
    void SetUp() override { AppDelegate::resetForTesting(); }
    void TearDown() override {
        ::unsetenv("COILTREK_WECHAT_INSTALLED");
        ::unsetenv("COILTREK_QQ_INSTALLED");
        platform::Settings::reload();
    }
};
}  // namespace

TEST_F(AppDelegateTest, TheDeviceIdIsMadeOnceAndKeptInTheKeychain) {
    AppDelegate::shared().loadDeviceId();
    std::string first = AppDelegate::shared().deviceId();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(platform::Keychain::get(kCoiltrekDeviceIdKey), first);
    // Resetting the delegate leaves the keychain alone, so the second load reads the same
    // 36-character id back instead of making a new one.
    AppDelegate::resetForTesting();
    AppDelegate::shared().loadDeviceId();
    EXPECT_EQ(AppDelegate::shared().deviceId(), first);
}

TEST_F(AppDelegateTest, AnEarlierIdentifierIsUsedAndAnEmptyOneReplaced) {
    // A stored id is taken as it stands, with no check of its length or form.
    platform::Keychain::set(kCoiltrekDeviceIdKey, "EARLIER-INSTALL");
    AppDelegate::shared().loadDeviceId();
    EXPECT_EQ(AppDelegate::shared().deviceId(), "EARLIER-INSTALL");

    // An empty stored value counts as missing: a new id is made and written over it.
    platform::Keychain::set(kCoiltrekDeviceIdKey, "");
    AppDelegate::shared().loadDeviceId();
    EXPECT_FALSE(AppDelegate::shared().deviceId().empty());
    EXPECT_EQ(platform::Keychain::get(kCoiltrekDeviceIdKey), AppDelegate::shared().deviceId());
}

TEST_F(AppDelegateTest, SharePlatformsDependOnTheInstalledApps) {
    struct Case {
        const char* wechat;
        const char* qq;
        std::vector<std::string> platforms;
    } cases[] = {
        {nullptr, nullptr, {"sina"}},
        {"yes", nullptr, {"wxtimeline", "wxsession", "sina"}},
        {nullptr, "1", {"qzone", "qq", "sina"}},
        {"true", "on", {"wxtimeline", "wxsession", "qzone", "qq", "sina"}},
    };
    // Every value tried here counts as installed. In each case WeChat's two platforms come first,
    // then QQ's two, and sina is last.
    for (const auto& c : cases) {
        c.wechat ? ::setenv("COILTREK_WECHAT_INSTALLED", c.wechat, 1) : ::unsetenv("COILTREK_WECHAT_INSTALLED");
        c.qq ? ::setenv("COILTREK_QQ_INSTALLED", c.qq, 1) : ::unsetenv("COILTREK_QQ_INSTALLED");
        EXPECT_EQ(AppDelegate::sharePlatforms(), c.platforms);
    }
    EXPECT_EQ(AppDelegate::shared().orientationMask(), 24u);
}

TEST_F(AppDelegateTest, TheHttpClientSendsTheLoadedDeviceId) {
    AppDelegate::shared().loadDeviceId();
    EXPECT_EQ(OVHTTPClient::sharedClient().deviceId(), AppDelegate::shared().deviceId());
}
