/*
 * Drives the loading screen through its whole run against the fixture's game server. It fetches
 * the configuration, downloads each skin's pictures as textures, logs in a stored account or a new
 * visitor, and then presents the start menu. Other tests make the server hold, fail or refuse a
 * request. These check the quit alert, recovery from a 401 with a fresh visitor, and what relogin
 * notifications do once the menu is up. LoadTest keeps its screen in load, which menu() reads, so
 * startLoading or offWindow must run first.
 */
#include "screens/app/LoadViewController.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Preferences.h"
#include "platform/ui/Application.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "screens/menu/HelpViewController.h"
#include "screens/menu/StartViewController.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/config/ConfigHelper.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"
#include "tests/support/screens/AppFixture.h"

using apptest::popupsOn;

namespace {

class LoadTest : public apptest::AppTest {
protected:
    // Showing the screen as root starts the loading, and the screen is kept in load for the
    // helpers below.
    std::shared_ptr<LoadViewController> startLoading() {
        load = showAsRoot(std::make_shared<LoadViewController>());
        return load;
    }
    // A loading screen with its view but not on the window, so it does not start by itself.
    std::shared_ptr<LoadViewController> offWindow() {
        auto controller = std::make_shared<LoadViewController>();
        controller->view();
        return controller;
    }
    // Needs load to be set. Returns null until load has presented a StartViewController.
    std::shared_ptr<StartViewController> menu() const {
        return std::dynamic_pointer_cast<StartViewController>(load->presentedViewController());
    }
    // The menu counts as up only once its presentation animation is over.
    bool menuUp() const { return menu() && !menu()->isBeingPresentedOrDismissed(); }
    std::vector<std::string> alertTexts(const platform::ui::ViewPtr& host) const {
        std::vector<std::string> texts;
        // Collects the message of each ConfirmView popup on host, in the order popupsOn returns
        // them.
        for (auto& alert : popupsOn<ConfirmView>(host)) texts.push_back(alert->msgLabel()->text());
        return texts;
    }
    // The server's configuration, for tests that change it before the image step.
    nlohmann::json serverConfig() {
        nlohmann::json config;
        bool done = false;
        SnakeAPI::configApiConfigIOSSuccess(
            [&](const nlohmann::json& data) {
                config = data;
                done = true;
            },
            [&](const platform::Error&) { done = true; });
        // On a failed request this returns an empty object, and the EXPECT marks the test failed.
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return config;
    }

    std::shared_ptr<LoadViewController> load;
};

TEST(LoadViewControllerText, StepTextFollowsTheSinglePrecisionBounds) {
    struct Case {
        double progress;
        const char* text;
    } cases[] = {
        {0.0, "正在连接服务器..."},
        {0.1, "正在连接服务器..."},
        {0.2, "正在连接服务器..."},
        {double(0.2f), "正在获取游戏配置..."},
        {0.2 + 0.6 * 3 / 10, "正在获取游戏配置..."},
        {0.8, "正在获取游戏配置..."},
        {double(0.8f), "正在连接登录..."},
        {0.99, "正在连接登录..."},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadViewController::statusTextForProgress(c.progress), c.text) << c.progress;
}

TEST_F(LoadTest, FirstLaunchLoadsEveryTextureLogsAVisitorInAndPresentsTheMenuOnce) {
    // The configuration's reply waits until the first step's text has been seen: a quick
    // loopback reply could otherwise replace it while the screen appears.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Hold);
    startLoading();
    EXPECT_EQ(load->statusLabel()->text(), "正在连接服务器...");
    // Lets the held configuration reply through now that the first text has been checked.
    server->releaseHeld();
    ASSERT_TRUE(pumpUntil([&] { return menuUp(); }));
    EXPECT_FALSE(load->errorOccured());
    EXPECT_DOUBLE_EQ(load->progressView()->progress(), 1.0);
    // Every download started has finished, and the skins needed more than 40 of them.
    EXPECT_EQ(load->downloadsStarted(), load->downloadsFinished());
    EXPECT_GT(load->downloadsStarted(), 40);

    ASSERT_FALSE(ConfigHelper::skinArr().empty());
    for (const auto& skin : ConfigHelper::skinArr()) {
        SCOPED_TRACE(skin->skinId());
        EXPECT_TRUE(skin->headTexture());
        EXPECT_TRUE(skin->foodTexture());
        // A tail texture exists exactly when the skin has a non-empty tail URL.
        EXPECT_EQ(skin->tailTexture() != nullptr, !skin->snakeTailImageUrl().empty());
        ASSERT_EQ(skin->bodyTextures().size(), skin->snakeBodyImageUrls().size());
        for (const auto& t : skin->bodyTextures()) EXPECT_TRUE(t);
        for (const auto& t : skin->wreckTextures()) EXPECT_TRUE(t);
        EXPECT_GT(skin->bodyTextureSize().width, 0);
    }
    auto user = AccountManager::currentUser();
    ASSERT_TRUE(user);
    // The account made on a first launch is a visitor with login type 1.
    EXPECT_EQ(user->loginType(), 1);
    // The user id is stored as a JSON string.
    EXPECT_EQ(PrefUtils::prefForKey(SNAKE_USER_ID_KEY), nlohmann::json(user->userId()));

    auto first = menu();
    // A second later the same menu object is still presented, so it was presented only once.
    pumpFor(1.0);
    EXPECT_EQ(menu(), first);
}

TEST_F(LoadTest, AStoredAccountIsRefreshedNotReplaced) {
    startLoading();
    ASSERT_TRUE(pumpUntil([&] { return menuUp(); }));
    std::string uid = AccountManager::currentUser()->userId();

    // A new process: the stored uid and sid, nothing in memory.
    auto relaunch = [&] {
        // Clearing the in-memory account, the configuration and the root leaves only the stored
        // preferences for the next loading to start from.
        AccountManager::resetForTesting();
        ConfigHelper::resetForTesting();
        ui.window->setRootViewController(nullptr);
        startLoading();
        return pumpUntil([&] { return menuUp(); });
    };
    ASSERT_TRUE(relaunch());
    ASSERT_TRUE(AccountManager::currentUser());
    EXPECT_EQ(AccountManager::currentUser()->userId(), uid);

    // Again with the id stored as a JSON number, as a file written by hand may hold it.
    ASSERT_FALSE(uid.empty());
    // std::stoll would throw on an empty or non-digit id, so both cases are ruled out first.
    ASSERT_EQ(uid.find_first_not_of("0123456789"), std::string::npos) << uid;
    PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, nlohmann::json(std::stoll(uid)));
    ASSERT_TRUE(relaunch());
    ASSERT_TRUE(AccountManager::currentUser());
    EXPECT_EQ(AccountManager::currentUser()->userId(), uid);
    // The loading writes the numeric id back as a string.
    EXPECT_EQ(PrefUtils::prefForKey(SNAKE_USER_ID_KEY), nlohmann::json(uid));
}

TEST_F(LoadTest, ARepeatedImageInASkinFillsEveryPlaceItShows) {
    auto config = serverConfig();
    ASSERT_TRUE(config["skins"].is_array());
    auto& skin = config["skins"][0];
    std::string body = skin["snake_body_img_urls"][0];
    // The same picture for two body places and as the only wreck piece.
    skin["snake_body_img_urls"] = {body, skin["snake_head_img_url"], body};
    skin["snake_wreck_img_urls"] = {body};
    skin["snake_tail_img_url"] = "";
    config["skins"] = nlohmann::json::array({skin});
    // This one-skin configuration replaces the server's before the skins are loaded.
    ConfigHelper::setConfigWithDict(config);

    load = offWindow();
    load->loadSkins();
    // Body places 0 and 2, the head reused at place 1, and the wreck all point at URLs already
    // requested, so they add no downloads.
    EXPECT_EQ(load->downloadsStarted(), 3) << "head, body and food: one download per distinct picture";
    ASSERT_TRUE(pumpUntil([&] { return load->downloadsFinished() == 3; }));
    auto item = ConfigHelper::skinArr()[0];
    ASSERT_EQ(item->bodyTextures().size(), 3u);
    EXPECT_TRUE(item->bodyTextures()[0]);
    // A repeated URL gives the very same texture object, compared here by pointer.
    EXPECT_EQ(item->bodyTextures()[1], item->headTexture());
    EXPECT_EQ(item->bodyTextures()[2], item->bodyTextures()[0]);
    ASSERT_EQ(item->wreckTextures().size(), 1u);
    EXPECT_EQ(item->wreckTextures()[0], item->bodyTextures()[0]);
    EXPECT_FALSE(item->tailTexture()) << "an empty tail URL gives no tail";
}

TEST_F(LoadTest, ASkinWithoutAHeadOrFoodPictureIsALoadingError) {
    // Each pass fetches a fresh configuration and drops one key from the second skin.
    for (const char* key : {"snake_head_img_url", "snake_food_img_url"}) {
        SCOPED_TRACE(key);
        auto config = serverConfig();
        config["skins"][1].erase(key);
        ConfigHelper::setConfigWithDict(config);
        load = offWindow();
        load->loadSkins();
        // The missing picture is found before any download starts. The error is set at once and
        // nothing is fetched, not even for the intact first skin.
        EXPECT_TRUE(load->errorOccured());
        EXPECT_EQ(load->downloadsStarted(), 0);
        EXPECT_EQ(alertTexts(load->view()), std::vector<std::string>{LoadViewController::kNetworkErrorText});
    }
}

TEST_F(LoadTest, AFailureShowsTheQuitAlertWhoseButtonSavesThePreferencesAndQuits) {
    // The next request, the configuration fetch, fails with HTTP 500.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Http500);
    startLoading();
    ASSERT_TRUE(pumpUntil([&] { return load->errorOccured(); }));
    auto alerts = popupsOn<ConfirmView>(load->view());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->msgLabel()->text(), LoadViewController::kNetworkErrorText);
    EXPECT_FALSE(alerts[0]->okBtn()->isHidden());

    // A preference written without the immediate save (as the audio switches are).
    platform::Preferences::standard().set(GAME_AUDIO_KEY, false);
    // Pressing OK saves the preferences and then requests a quit with status 0. Reloading from
    // disk shows that the unsaved write reached the file.
    alerts[0]->confirm(alerts[0]->okBtn().get());
    EXPECT_TRUE(platform::ui::Application::shared().quitRequested());
    EXPECT_EQ(platform::ui::Application::shared().exitStatus(), 0);
    platform::Preferences::standard().reloadForTesting();
    EXPECT_EQ(platform::Preferences::standard().get(GAME_AUDIO_KEY), nlohmann::json(false));
}

TEST_F(LoadTest, A401OnTheAccountStepContinuesTheLoadingWithANewVisitor) {
    // An account another device has since taken over: its sid is no longer the latest.
    PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, "100001");
    PrefUtils::setPrefWithKey(USER_SID_KEY, "stale-sid");
    // The stored id and sid are refused with a 401 on the account step. Instead of failing, the
    // loading makes a new visitor.
    startLoading();
    ASSERT_TRUE(pumpUntil([&] { return menuUp(); }));
    auto user = AccountManager::currentUser();
    ASSERT_TRUE(user);
    EXPECT_NE(user->userId(), "100001");
    EXPECT_EQ(user->loginType(), 1);
    EXPECT_TRUE(alertTexts(menu()->view()).empty()) << "no message while loading";
    auto first = menu();
    pumpFor(1.0);
    EXPECT_EQ(menu(), first) << "the menu is presented once";

    // The account replaced is kept in a copy of the preferences.
    int copies = 0;
    const auto folder = platform::Preferences::standard().path().parent_path();
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        // rfind from position 0 tests whether the file name starts with the prefix.
        if (e.path().filename().string().rfind("preferences.json.replaced-account-", 0) != 0) continue;
        ++copies;
        std::string text;
        ASSERT_TRUE(platform::readFile(e.path(), text));
        // The copy holds the replaced account's id as a JSON string.
        EXPECT_NE(text.find("\"100001\""), std::string::npos) << text;
    }
    EXPECT_EQ(copies, 1);
}

TEST_F(LoadTest, A401OnTheConfigurationContinuesTheLoadingWithANewVisitor) {
    PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, "100001");
    PrefUtils::setPrefWithKey(USER_SID_KEY, "stale-sid");
    // Here the 401 comes on the configuration fetch, the first request, rather than on the account
    // step.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Unauthorized);
    startLoading();
    ASSERT_TRUE(pumpUntil([&] { return menuUp(); })) << "the loading is stuck";
    EXPECT_FALSE(load->errorOccured());
    auto user = AccountManager::currentUser();
    ASSERT_TRUE(user);
    EXPECT_NE(user->userId(), "100001");
    EXPECT_EQ(user->loginType(), 1);
    // The menu comes with the configuration and every skin's textures, as after any loading.
    ASSERT_FALSE(ConfigHelper::skinArr().empty());
    for (const auto& skin : ConfigHelper::skinArr()) EXPECT_TRUE(skin->headTexture()) << skin->skinId();
    EXPECT_TRUE(alertTexts(menu()->view()).empty()) << "no message while loading";
    auto first = menu();
    pumpFor(1.0);
    EXPECT_EQ(menu(), first) << "the menu is presented once";
}

TEST_F(LoadTest, AConfigurationRefusedToTheNewVisitorTooEndsInTheQuitAlert) {
    server->misbehaveNext(gameserver::GameServer::Misbehave::Unauthorized);
    // The first visitor's configuration request is refused as well.
    int visitors = 0;
    // Each new account posts NOTIFICATION_ACCOUNT_CHANGE_KEY. On the first one the observer arms
    // one more 401, so the first visitor's configuration request is refused as well.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_ACCOUNT_CHANGE_KEY, [&](const platform::Notification&) {
            if (++visitors == 1) server->misbehaveNext(gameserver::GameServer::Misbehave::Unauthorized);
        });
    startLoading();
    ASSERT_TRUE(pumpUntil([&] { return load->errorOccured(); }));
    EXPECT_EQ(visitors, 2);
    EXPECT_EQ(alertTexts(load->view()), std::vector<std::string>{LoadViewController::kNetworkErrorText});
    // Another half second shows that the second refusal ends the loading, with no menu and no
    // third visitor.
    pumpFor(0.5);
    EXPECT_FALSE(menu());
    EXPECT_EQ(visitors, 2) << "no more visitors";
}

TEST_F(LoadTest, ReloginsWithTheMenuUpCloseOnlyWhatTheMenuPresentsAndRemoveStrandedSpinners) {
    startLoading();
    ASSERT_TRUE(pumpUntil([&] { return menuUp(); }));
    auto start = menu();
    std::string firstUid = AccountManager::currentUser()->userId();

    // A screen over the menu, and spinners of requests that will never answer.
    start->rule(nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        return start->presentedViewController() && !start->presentedViewController()->isBeingPresentedOrDismissed();
    }));
    // These spinners belong to no request, so only the relogin handling can remove them.
    auto menuSpinner = ProgressView::showProgressInView(start->view());
    auto guideSpinner = ProgressView::showProgressInView(start->presentedViewController()->view());

    bool updated = false;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_UPDATE_USER_KEY, [&](const platform::Notification&) { updated = true; });
    // The relogin makes a new account and posts NOTIFICATION_UPDATE_USER_KEY. It dismisses what
    // the menu presents, removes both spinners and shows one alert on the menu.
    NotificationUtils::sendNotification(NOTIFICATION_RELOGIN_KEY);
    ASSERT_TRUE(pumpUntil([&] { return alertTexts(start->view()).size() == 1; }));
    EXPECT_TRUE(updated);
    EXPECT_FALSE(start->presentedViewController());
    EXPECT_EQ(menu(), start) << "the menu itself stays";
    EXPECT_TRUE(menuSpinner->progressViewDismissed());
    EXPECT_TRUE(guideSpinner->progressViewDismissed());
    EXPECT_NE(AccountManager::currentUser()->userId(), firstUid);

    // With nothing over the menu, a second one leaves the menu where it is.
    NotificationUtils::sendNotification(NOTIFICATION_RELOGIN_KEY);
    ASSERT_TRUE(pumpUntil([&] { return alertTexts(start->view()).size() == 2; }));
    EXPECT_EQ(menu(), start);
    EXPECT_EQ(alertTexts(start->view())[1], LoadViewController::kReloginText);
}

TEST_F(LoadTest, AFailedReloginWithTheMenuUpLeavesTheMenuAlone) {
    startLoading();
    ASSERT_TRUE(pumpUntil([&] { return menuUp(); }));
    // The relogin's request fails with HTTP 500.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Http500);
    NotificationUtils::sendNotification(NOTIFICATION_RELOGIN_KEY);
    ASSERT_TRUE(pumpUntil([&] { return load->errorOccured(); }));
    // The error alert goes on the loading screen's view, and no quit is requested while the menu
    // is up.
    EXPECT_EQ(alertTexts(load->view()), std::vector<std::string>{LoadViewController::kNetworkErrorText});
    EXPECT_TRUE(alertTexts(menu()->view()).empty());
    EXPECT_FALSE(platform::ui::Application::shared().quitRequested());
}

}  // namespace
