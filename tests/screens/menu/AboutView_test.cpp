// The settings panel: sound switches, the steering hand, and logging in or out by account type.
#include "screens/menu/AboutView.h"

#include <gtest/gtest.h>

#include "game/scene/AudioHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Resources.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"
#include "tests/support/screens/ShopScreenFixture.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Each test starts with both sound switches on and shows the panel in the root view.
class Settings : public shoptest::ScreenTest {
protected:
    void SetUp() override {
        shoptest::ScreenTest::SetUp();
        AudioHelper::resetForTesting();
        host = root->view();
    }
    std::shared_ptr<AboutView> open() {
        AboutView::showInView(host);
        // The panel's appearing gets 0.2 s before the topmost AboutView in the host is returned.
        h.advance(0.2);
        return topOf<AboutView>(host);
    }
    static ImagePtr image(const char* name) { return Resources::image(name); }

    ViewPtr host;
};

// Type 1 reads as a visitor; 2 and 3 as logged-in accounts; type 0 is expected to read as type 3.
TEST_F(Settings, LoginTextsFollowTheAccountType) {
    struct Case {
        int64_t loginType;
        const char* status;
        const char* button;
    } cases[] = {{1, "游客状态", "请登录"},
                 {2, "已登录QQ", "退出登录"},
                 {3, "已登录微信", "退出登录"},
                 {0, "已登录微信", "退出登录"}};
    for (const auto& c : cases) {
        AccountManager::currentUser()->setLoginType(c.loginType);
        auto panel = open();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->loginStatusLabel()->text(), c.status) << c.loginType;
        EXPECT_EQ(panel->logoutBtn()->titleForState(ControlState::Normal), c.button) << c.loginType;
        // The panel fills the 1136 × 640 window and its content sits at the centre, (568, 320).
        EXPECT_EQ(panel->frame(), makeRect(0, 0, 1136, 640));
        EXPECT_EQ(panel->contentView()->center(), (Point{568, 320}));
        // It is added as the host's last subview, on top of everything else.
        EXPECT_EQ(host->subviews().back(), panel);
        press(panel->closeBtn());
        EXPECT_FALSE(topOf<AboutView>(host));
    }
}

TEST_F(Settings, TheHandIsLeftUntilChosenAndEveryChoiceIsStoredAtOnce) {
    // Nothing is stored at first; the panel then shows the left hand.
    ASSERT_FALSE(PrefUtils::prefForKey(USE_LEFT_HAND));
    auto panel = open();
    EXPECT_EQ(panel->showLeftBtn()->imageForState(ControlState::Normal), image("setting_btn_select"));
    EXPECT_EQ(panel->showRightBtn()->imageForState(ControlState::Normal), image("setting_btn_normal"));
    EXPECT_EQ(panel->showImageView()->image(), image("setting_show_left"));

    press(panel->showRightBtn());
    // The choice is written on the press, stored as false for the right hand.
    EXPECT_EQ(PrefUtils::prefForKey(USE_LEFT_HAND), nlohmann::json(false));
    EXPECT_EQ(panel->showLeftBtn()->imageForState(ControlState::Normal), image("setting_btn_normal"));
    EXPECT_EQ(panel->showRightBtn()->imageForState(ControlState::Normal), image("setting_btn_select"));
    EXPECT_EQ(panel->showImageView()->image(), image("setting_show_right"));
    press(panel->closeBtn());

    auto again = open();  // a new panel reads the stored choice
    EXPECT_EQ(again->showImageView()->image(), image("setting_show_right"));
    press(again->showLeftBtn());
    EXPECT_TRUE(PrefUtils::booleanPrefForKey(USE_LEFT_HAND, false));
    EXPECT_EQ(again->showImageView()->image(), image("setting_show_left"));
}

TEST_F(Settings, EachSoundSwitchFlipsAndIsStoredOnEveryPress) {
    struct Switch {
        // Each switch pairs the panel's button with the stored setting it flips.
        std::function<std::shared_ptr<Button>(AboutView&)> button;
        std::function<bool()> stored;
    } switches[] = {
        {[](AboutView& p) { return p.backgroundBtn(); }, [] { return AudioHelper::backgroundAudioEnabled(); }},
        {[](AboutView& p) { return p.gameaudioBtn(); }, [] { return AudioHelper::gameAudioEnabled(); }}};
    for (auto& s : switches) {
        auto panel = open();
        auto button = s.button(*panel);
        ASSERT_TRUE(s.stored()) << "on by default";
        EXPECT_EQ(button->imageForState(ControlState::Normal), image("setting_btn_select"));
        press(button);
        EXPECT_FALSE(s.stored());
        EXPECT_EQ(button->imageForState(ControlState::Normal), image("setting_btn_normal"));
        press(button);
        EXPECT_TRUE(s.stored());
        EXPECT_EQ(button->imageForState(ControlState::Normal), image("setting_btn_select"));
        // A third press leaves the switch off, which the reopened panel must show.
        press(button);
        press(panel->closeBtn());
        auto reopened = open();
        EXPECT_EQ(s.button(*reopened)->imageForState(ControlState::Normal), image("setting_btn_normal"))
            << "a new panel shows the stored switch";
        reopened->back(nullptr);
    }
    // Both switches end off after the loop.
    EXPECT_FALSE(AudioHelper::backgroundAudioEnabled());
    EXPECT_FALSE(AudioHelper::gameAudioEnabled());
}

TEST_F(Settings, AVisitorsButtonClosesThePanelThenAsksForTheLoginScreen) {
    auto panel = open();
    // Recorded inside the observer, so it shows whether the panel was already gone when the
    // notification came.
    bool goneWhenAsked = false;
    int asked = 0;
    auto token = NotificationCenter::defaultCenter().addObserver(NOTIFICATION_GOTO_LOGIN, [&](const Notification& n) {
        ++asked;
        goneWhenAsked = topOf<AboutView>(host) == nullptr;
        // The login request carries no object.
        EXPECT_FALSE(n.object.has_value());
    });
    int64_t before = server->requestCount();
    press(panel->logoutBtn());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(goneWhenAsked);
    EXPECT_EQ(server->requestCount(), before) << "no request for a login";
}

TEST_F(Settings, LogoutInstallsTheNewVisitorOnceAndClosesThePanel) {
    AccountManager::currentUser()->setLoginType(2);
    auto panel = open();
    std::vector<std::string> posted;
    auto t1 = NotificationCenter::defaultCenter().addObserver(NOTIFICATION_ACCOUNT_CHANGE_KEY,
                                                              [&](const Notification& n) { posted.push_back(n.name); });
    auto t2 = NotificationCenter::defaultCenter().addObserver(NOTIFICATION_UPDATE_USER_KEY,
                                                              [&](const Notification& n) { posted.push_back(n.name); });
    int64_t before = server->requestCount();
    // The next request is delayed 200 ms, so the second tap arrives while the first logout is
    // pending.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Delay, 1, 200);
    press(panel->logoutBtn());
    press(panel->logoutBtn());  // a double tap
    // The pending logout keeps the panel busy, so the second tap sends nothing.
    EXPECT_TRUE(panel->isLoggingOut());
    ASSERT_TRUE(waitFor([&] { return !topOf<AboutView>(host); }));
    nettest::runFor(0.1);
    EXPECT_EQ(server->requestCount(), before + 1) << "one logout request";
    auto user = AccountManager::currentUser();
    // A new visitor replaces the account and its id is written to the preferences.
    EXPECT_NE(user->userId(), uid);
    EXPECT_EQ(user->loginType(), 1);
    EXPECT_EQ(PrefUtils::prefForKey(SNAKE_USER_ID_KEY), nlohmann::json(user->userId()));
    // The account change is posted before the user update, each once.
    EXPECT_EQ(posted, (std::vector<std::string>{NOTIFICATION_ACCOUNT_CHANGE_KEY, NOTIFICATION_UPDATE_USER_KEY}));
    EXPECT_FALSE(topOf<ConfirmView>(host));
}

// A refusal shows the error's own message; an empty reply shows the fixed text.
TEST_F(Settings, AFailedOrEmptyLogoutLeavesTheAccountAndThePanelUnderAnAlert) {
    struct Case {
        gameserver::GameServer::Misbehave how;
        const char* text;  // nullptr: the error's own description
    } cases[] = {{gameserver::GameServer::Misbehave::Refused, nullptr},
                 {gameserver::GameServer::Misbehave::NoData, "退出登录失败，请稍后再试"}};
    for (const auto& c : cases) {
        AccountManager::currentUser()->setLoginType(3);
        auto panel = open();
        server->misbehaveNext(c.how);
        press(panel->logoutBtn());
        // The alert is placed inside the panel, which stays open under it.
        ASSERT_TRUE(waitFor([&] { return topOf<ConfirmView>(panel) != nullptr; }));
        auto alert = topOf<ConfirmView>(panel);
        if (c.text) {
            EXPECT_EQ(alert->msgLabel()->text(), c.text);
        } else {
            EXPECT_FALSE(alert->msgLabel()->text().empty());
        }
        EXPECT_EQ(topOf<AboutView>(host), panel) << "the panel stays";
        EXPECT_EQ(AccountManager::currentUser()->userId(), uid);
        // The busy flag clears on failure, so logging out can be tried again.
        EXPECT_FALSE(panel->isLoggingOut());
        panel->back(nullptr);
    }
}

TEST_F(Settings, DrawsThePanel) {
    AccountManager::currentUser()->setLoginType(2);
    auto panel = open();
    // The game sound is switched off and the right hand chosen, so the image shows both
    // non-default states.
    press(panel->gameaudioBtn());
    press(panel->showRightBtn());
    ASSERT_TRUE(shoot("settings.png"));
    h.window->resize({900, 700});
    h.window->layoutTree();
    // After the resize the panel still fills the window, centred at (450, 350).
    EXPECT_EQ(panel->frame(), makeRect(0, 0, 900, 700)) << "the panel covers a resized window";
    EXPECT_EQ(panel->contentView()->center(), (Point{450, 350}));
}

}  // namespace

#include "tests/support/screens/GameScreenFixture.h"

namespace {

// The hand chosen in the panel is the one the next game screen steers with.
TEST(SettingsHand, TheChoiceReachesTheNextGameScreen) {
    struct Case {
        const char* press;  // nullptr: nothing chosen yet
        bool left;
    } cases[] = {{nullptr, true}, {"right", false}, {"left", true}};
    for (const auto& c : cases) {
        gametest::GameScreen g;
        AboutView::showInView(g.menu->view());
        auto panel = shoptest::ScreenTest::topOf<AboutView>(g.menu->view());
        ASSERT_TRUE(panel);
        if (c.press) g.press(std::string(c.press) == "left" ? panel->showLeftBtn() : panel->showRightBtn());
        g.press(panel->closeBtn());
        // Closing removes the panel from its superview.
        EXPECT_FALSE(panel->superview());
        // The game screen reads the stored hand when presented.
        g.present();
        EXPECT_EQ(g.game->useLeftHand(), c.left) << (c.press ? c.press : "default");
        // 1136 / 2 is 568: the ring's centre is left of the middle exactly when the left hand is
        // chosen.
        EXPECT_EQ(g.ringCentre().x < 1136 / 2, c.left) << "the steering ring sits on the chosen side";
    }
}

}  // namespace
