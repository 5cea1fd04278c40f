// The launch sequence, the splash, the life-cycle refreshes and the rating prompt.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/net/PushClient.h"
#include "platform/net/SocialClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"
#include "screens/app/AnimateViewController.h"
#include "screens/app/AppDelegate.h"
#include "screens/app/LoadViewController.h"
#include "screens/app/OutsideServices.h"
#include "screens/app/RatingPrompt.h"
#include "screens/share/ShareSupport.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/push/OVPushService.h"
#include "services/util/NotificationNames.h"
#include "tests/support/screens/AppFixture.h"

namespace {

// The log sink is removed before the base teardown because the first test's sink captures a local
// vector that no longer exists once the test returns.
class LaunchTest : public apptest::AppTest {
protected:
    void TearDown() override {
        platform::Log::setSink(nullptr);
        apptest::AppTest::TearDown();
    }
};

TEST_F(LaunchTest, LaunchOpensTheSplashInAWhiteLandscapeWindowAndStartsTheOutsideServices) {
    std::vector<std::string> lines;
    platform::Log::setSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
    std::vector<std::string> tokens;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        OVApplicationDidRegisterRemoteNotification, [&](const platform::Notification& n) {
            // The pointer form of any_cast gives null for a payload that is not a string, so such
            // posts are skipped rather than throwing.
            if (auto* t = std::any_cast<std::string>(&n.object)) tokens.push_back(*t);
        });

    auto& delegate = AppDelegate::shared();
    delegate.setWindow(ui.window);
    // Portrait is offered here, yet the mask reads 24 afterwards, so launching sets its own mask
    // over the one given.
    delegate.setOrientationMask(kOrientationPortrait | kOrientationMaskLandscape);
    ASSERT_TRUE(delegate.didFinishLaunching());

    EXPECT_EQ(delegate.window(), ui.window);
    EXPECT_EQ(ui.window->backgroundColor(), platform::ui::Color::white());
    EXPECT_TRUE(std::dynamic_pointer_cast<AnimateViewController>(ui.window->rootViewController()));
    EXPECT_EQ(delegate.orientationMask(), 24u);
    // The window query reports the same mask as the delegate's own value.
    EXPECT_EQ(delegate.supportedInterfaceOrientationsForWindow(ui.window.get()), 24u);

    // Only the lengths and prefixes of the recorded keys are checked, so no credential value is
    // written into the test.
    const auto& outside = OutsideServices::recorded();
    EXPECT_EQ(outside.analyticsAppKey.size(), 24u);
    EXPECT_EQ(outside.analyticsChannelId, "");
    EXPECT_EQ(outside.analyticsScenario, 1);
    EXPECT_EQ(outside.socialAppKey, outside.analyticsAppKey);
    EXPECT_EQ(outside.weChatAppId.substr(0, 2), "wx");
    EXPECT_EQ(outside.weChatAppId.size(), 18u);
    EXPECT_EQ(outside.weChatAppSecret.size(), 32u);
    // The WeChat secret must not appear in any line logged during launch.
    for (const auto& line : lines) EXPECT_EQ(line.find(outside.weChatAppSecret), std::string::npos) << line;
    // Sign-in and shares register the same WeChat credentials, and QQ and Weibo ones of their own.
    const auto weChat = platform::net::SocialClient::weChatAppCredentials();
    EXPECT_EQ(weChat.appId, outside.weChatAppId);
    EXPECT_EQ(weChat.appSecret, outside.weChatAppSecret);
    for (const auto& other :
         {platform::net::SocialClient::qqAppCredentials(), platform::net::SocialClient::sinaAppCredentials()}) {
        EXPECT_FALSE(other.appId.empty());
        EXPECT_FALSE(other.appSecret.empty());
    }
    // What a share registers just before it posts is what the launch registered.
    platform::net::SocialClient::resetShareForTesting();
    share::registerCredentials("http://x/share");
    platform::net::SocialClient::postShare("wxsession", "t", nullptr, nullptr);
    ASSERT_EQ(platform::net::SocialClient::sharePosts().size(), 1u);
    EXPECT_EQ(platform::net::SocialClient::sharePosts().back().appId, outside.weChatAppId);

    // Launching counts as one use for the rating prompt.
    EXPECT_EQ(RatingPrompt::uses(), 1);
    EXPECT_FALSE(delegate.deviceId().empty());

    // Push: no id stored, so the device registers and its token is posted for the push service.
    ASSERT_TRUE(pumpUntil([&] { return !tokens.empty(); }, 5));
    EXPECT_EQ(platform::net::PushClient::shared().registrations(), 1);
    ASSERT_TRUE(pumpUntil([&] { return !OVPushService::pushId().empty(); }, 5));
}

TEST_F(LaunchTest, AFailedTokenRequestIsPostedAsTheFailureNotification) {
    ::setenv("COILTREK_PUSH_FAIL", "token", 1);
    platform::Settings::reload();
    bool failed = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        OVApplicationDidFailToRegisterRemoteNotification,
        [&](const platform::Notification& n) { failed = std::any_cast<platform::Error>(&n.object) != nullptr; });
    AppDelegate::shared().setWindow(ui.window);
    AppDelegate::shared().didFinishLaunching();
    EXPECT_TRUE(pumpUntil([&] { return failed; }, 5));
    ::unsetenv("COILTREK_PUSH_FAIL");
    platform::Settings::reload();
}

TEST_F(LaunchTest, TheSplashFadesItsLogoInAndOutThenPresentsTheLoadingScreen) {
    auto splash = showAsRoot(std::make_shared<AnimateViewController>());
    auto logo = splash->logo();
    ASSERT_TRUE(logo);
    ASSERT_TRUE(logo->image()) << "the logo picture is among the resources";
    EXPECT_DOUBLE_EQ(logo->presentationAlpha(), 0);
    // Traced timeline: at 0.3 the logo is part faded in, and at 0.65 it is fully shown. At 1.55 it
    // is still held with nothing presented, and at 2.05 it is part faded out. At 2.7 it is gone
    // and the loading screen is presented.
    ui.advance(0.3);
    EXPECT_GT(logo->presentationAlpha(), 0.2);
    EXPECT_LT(logo->presentationAlpha(), 0.8);
    ui.advance(0.35);
    EXPECT_DOUBLE_EQ(logo->presentationAlpha(), 1);
    ui.advance(0.9);
    EXPECT_FALSE(splash->presentedViewController()) << "held for a second";
    ui.advance(0.5);
    EXPECT_GT(logo->presentationAlpha(), 0.2);
    EXPECT_LT(logo->presentationAlpha(), 0.8);
    EXPECT_FALSE(splash->presentedViewController());
    ui.advance(0.65);
    EXPECT_DOUBLE_EQ(logo->presentationAlpha(), 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<LoadViewController>(splash->presentedViewController()));
    // Waits until the loading screen's presentation has finished before the test ends.
    pumpUntil([&] { return !splash->presentedViewController()->isBeingPresentedOrDismissed(); });
}

TEST_F(LaunchTest, BecomingActiveRefreshesTheAccountAndForegroundFetchesTodaysBest) {
    // No account yet: nothing is asked.
    AppDelegate::shared().didBecomeActive();
    nlohmann::json visitor;
    bool done = false;
    // A visitor account is fetched straight from the API and made current, so its coin count is
    // the server's value.
    SnakeAPI::loginApiVisitorLoginSuccess(
        [&](const nlohmann::json& d) {
            visitor = d;
            done = true;
        },
        [&](const platform::Error&) { done = true; });
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    ASSERT_TRUE(AccountManager::setUserWithDict(visitor, true));
    int64_t coins = AccountManager::currentUser()->coin();

    // The server's copy changed meanwhile (a refresh replaces the current user's record).
    auto stale = visitor;
    stale["user_info"]["coin"] = coins + 999;
    ASSERT_TRUE(AccountManager::setUserWithDict(stale, false));
    // Becoming active reloads the user from the server, so the local count drops back from coins +
    // 999 to the server's value.
    AppDelegate::shared().didBecomeActive();
    EXPECT_TRUE(pumpUntil([&] { return AccountManager::currentUser()->coin() == coins; }));

    AppDelegate::shared().willEnterForeground();
    // Entering the foreground fetches today's best, which is stored under BEST_ITEM_LIMIT_SCORE.
    EXPECT_TRUE(pumpUntil([&] { return PrefUtils::prefForKey(BEST_ITEM_LIMIT_SCORE).has_value(); }));
    EXPECT_EQ(RatingPrompt::uses(), 1) << "coming back counts as a use";
}

TEST(RatingPrompt, AsksAfterFiveUsesAndAgainADayAfterRemindMeLater) {
    uitest::Harness ui;
    RatingPrompt::resetForTesting();
    auto host = ui.window;
    // Four uses are not enough; the fifth makes showIfNeeded return an alert.
    for (int i = 0; i < 4; ++i) RatingPrompt::userDidUseApp();
    EXPECT_FALSE(RatingPrompt::showIfNeeded(host));
    RatingPrompt::userDidUseApp();
    auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(RatingPrompt::showIfNeeded(host));
    ASSERT_TRUE(alert);
    EXPECT_FALSE(RatingPrompt::showIfNeeded(host)) << "one at a time";
    alert->pressButton(RatingPrompt::RemindLater);
    EXPECT_FALSE(RatingPrompt::shouldPrompt());
    // Remind later falls due somewhere between 23 and 25 hours on the wall clock. At 23 hours
    // (82,800,000 ms) there is no prompt, and at 25 hours one is shown again.
    ui.clock->advanceWallMillis(23 * 3600 * 1000);
    EXPECT_FALSE(RatingPrompt::shouldPrompt());
    ui.clock->advanceWallMillis(2 * 3600 * 1000);
    alert = std::dynamic_pointer_cast<platform::ui::AlertView>(RatingPrompt::showIfNeeded(host));
    ASSERT_TRUE(alert);
    alert->pressButton(RatingPrompt::Rate);
    EXPECT_FALSE(RatingPrompt::shouldPrompt()) << "answered for good";
}

}  // namespace
