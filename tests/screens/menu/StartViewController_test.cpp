/*
 * Checks the start menu against the local game server: its header and avatar, the unread-mail
 * badge, which game buttons open the guide or the game, steering while the menu fades out,
 * activity failures, and when the rating prompt may appear. MenuTest logs in a visitor and shows a
 * new StartViewController as root before each test. Tests drive the menu through performAction
 * selectors and posted notifications, queue misbehaviour on the server, and pump the run loop
 * until the popup they expect appears. Because misbehaveNext affects the next request only, tests
 * first let the menu's own start-up requests answer, so the fault lands on the request under test.
 */
#include "screens/menu/StartViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/ImageDownloader.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Resources.h"
#include "screens/app/RatingPrompt.h"
#include "screens/game/GameViewController.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "screens/menu/ActivityView.h"
#include "screens/menu/HelpViewController.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"
#include "tests/support/game/SceneFixture.h"
#include "tests/support/screens/AppFixture.h"

using apptest::popupsOn;

namespace {

// SetUp logs in before the menu is created, so the menu's first layout and start-up requests
// already see a visitor account.
class MenuTest : public apptest::AppTest {
protected:
    void SetUp() override {
        apptest::AppTest::SetUp();
        loginVisitor();
        menu = showAsRoot(std::make_shared<StartViewController>());
    }
    // Collects the message text of every ConfirmView on the menu's view; an empty list means no
    // alert was shown.
    std::vector<std::string> alertTexts() const {
        std::vector<std::string> texts;
        for (auto& alert : popupsOn<ConfirmView>(menu->view())) texts.push_back(alert->msgLabel()->text());
        return texts;
    }
    std::shared_ptr<StartViewController> menu;
};

TEST_F(MenuTest, ShowsVersionNicknameAndARingedAvatar) {
    EXPECT_EQ(menu->versionLabel()->text(), "V1.0.0");
    EXPECT_EQ(menu->userName()->text(), AccountManager::currentUser()->nickName());
    auto head = menu->userHeadBtn();
    // The corner radius is half the button's width, which turns the square avatar into a circle.
    EXPECT_DOUBLE_EQ(head->cornerRadius(), head->frame().size.width / 2);
    EXPECT_TRUE(head->clipsToBounds());
    EXPECT_DOUBLE_EQ(head->borderWidth(), 2);
    EXPECT_EQ(head->borderColor(), (platform::ui::Color{255 / 255.0f, 87 / 255.0f, 88 / 255.0f, 1}));
}

// The account being left starts loading its avatar, then the account switches to one with no
// avatar; when the old picture arrives late, it must not replace the placeholder.
TEST_F(MenuTest, AnAccountWithoutAnAvatarKeepsThePlaceholderWhenThePreviousAvatarArrivesLate) {
    auto head = menu->userHeadBtn();
    const auto placeholder = platform::ui::Resources::image(StartViewController::kAvatarPlaceholder);
    ASSERT_TRUE(placeholder);

    // The avatar of the account being left is on its way when the new account shows.
    const std::string avatarUrl = server->baseUrl() + "res/activity_checkin.png";
    AccountManager::currentUser()->setHeadImageUrl(avatarUrl);
    NotificationUtils::sendNotification(NOTIFICATION_UPDATE_USER_KEY);
    // The new account has a different uid and no head image URL.
    ASSERT_TRUE(AccountManager::setUserWithDict({{"sid", "s2"}, {"user_info", {{"uid", "other"}}}}, true));
    NotificationUtils::sendNotification(NOTIFICATION_UPDATE_USER_KEY);
    EXPECT_EQ(head->backgroundImageForState(platform::ui::ControlState::Normal), placeholder);

    // Once the picture has come, and its answer had time to reach the menu.
    auto probe = std::make_shared<int>(0);
    bool arrived = false;
    // A second load of the same URL through the shared downloader reports when the picture is
    // actually there; the later pumpFor gives the menu's own pending load time to deliver before
    // the placeholder is checked again.
    platform::net::ImageDownloader::shared().loadImage(
        probe, [](platform::graphics::ImagePtr) {}, avatarUrl, nullptr, {},
        [&](platform::graphics::ImagePtr image, const std::optional<platform::Error>&, const std::string&) {
            arrived = image != nullptr;
        });
    ASSERT_TRUE(pumpUntil([&] { return arrived; }));
    pumpFor(0.5);
    EXPECT_EQ(head->backgroundImageForState(platform::ui::ControlState::Normal), placeholder);
}

// Counts above 99 are shown as "99+" (100 becomes "99+", 99 stays "99"), zero hides the badge, and
// the app icon badge always gets the raw count, including 100.
TEST_F(MenuTest, TheUnreadCountSetsTheBadgeAndTheIconBadge) {
    struct Case {
        int64_t count;
        bool hidden;
        const char* text;
    } cases[] = {{5, false, "5"}, {0, true, ""}, {100, false, "99+"}, {99, false, "99"}};
    for (const auto& c : cases) {
        NotificationUtils::sendNotification(NOTIFICATION_UPDATE_UNREAD_MAIL_COUNT, c.count);
        auto badge = menu->mailBadge();
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->isHidden(), c.hidden) << c.count;
        if (!c.hidden) {
            EXPECT_EQ(platform::ui::BadgeView::textForValue(badge->value()), c.text);
        }
        EXPECT_EQ(platform::ui::Application::shared().iconBadgeNumber(), c.count);
    }
}

// A fresh visitor's mail list is expected to hold unread mail, so the badge turning positive shows
// the list was loaded and counted.
TEST_F(MenuTest, TheMailListSetsTheUnreadCountAndAnAccountChangeLoadsItAgain) {
    // A new visitor has its welcome mail and the public mails unread.
    ASSERT_TRUE(pumpUntil([&] { return menu->mailBadge()->value() > 0; }));
    int64_t unread = menu->mailBadge()->value();
    EXPECT_EQ(platform::ui::Application::shared().iconBadgeNumber(), unread);

    // Zeroing the count first means only a new load after the login can make the badge positive
    // again.
    NotificationUtils::sendNotification(NOTIFICATION_UPDATE_UNREAD_MAIL_COUNT, int64_t(0));
    loginVisitor();  // a login posts the account change
    EXPECT_TRUE(pumpUntil([&] { return menu->mailBadge()->value() > 0; }));
}

// The first game button press opens the guide for mode 2 with no back button, and it marks the
// guide as seen at once.
TEST_F(MenuTest, TheFirstGameOpensTheGuideAndASecondTapWithinTheGuardIsIgnored) {
    ASSERT_FALSE(PrefUtils::booleanPrefForKey(HELP_HAVE_SEEN_KEY));
    menu->performAction("startGame1:", nullptr);
    EXPECT_TRUE(menu->gameStarting());
    auto help = std::dynamic_pointer_cast<HelpViewController>(menu->presentedViewController());
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->enterFromStart());
    EXPECT_EQ(help->mode(), 2);
    EXPECT_TRUE(help->backBtn()->isHidden());
    EXPECT_TRUE(PrefUtils::booleanPrefForKey(HELP_HAVE_SEEN_KEY));

    // Half a second later a second tap is ignored; after 0.55 seconds more, 1.05 in all, the
    // starting guard has cleared.
    ui.advance(0.5);
    menu->performAction("startGame:", nullptr);
    EXPECT_EQ(menu->presentedViewController(), help) << "ignored within the guard";
    ui.advance(0.55);
    EXPECT_FALSE(menu->gameStarting());
}

// The guide opened by a game button ends, past its last page, in that button's game, which the
// menu presents.
TEST_F(MenuTest, TheGuideBeforeAFirstGameEndsInTheGameOfItsButton) {
    menu->performAction("startGame1:", nullptr);
    auto help = std::dynamic_pointer_cast<HelpViewController>(menu->presentedViewController());
    ASSERT_TRUE(help);
    ui.advance(0.5);
    // Three long drags to the left go past the guide's last page, which is expected to hand over
    // to the button's game.
    for (int i = 0; i < 3; ++i) {
        ui.drag({900, 320}, {200, 320}, 12, 0.3);
        ui.advance(1.0);
    }
    auto game = std::dynamic_pointer_cast<GameViewController>(menu->presentedViewController());
    ASSERT_TRUE(game) << "the game follows the guide";
    EXPECT_EQ(game->mode(), GameModeInfinite);
    EXPECT_EQ(game->modalTransitionStyle(), platform::ui::ModalTransitionStyle::CrossDissolve);
    EXPECT_FALSE(help->presentingViewController());
    menu->dismissViewController(false);
    ui.advance(0.6);
}

TEST_F(MenuTest, OnceTheGuideWasSeenEachButtonOpensItsGame) {
    PrefUtils::setPrefWithKey(HELP_HAVE_SEEN_KEY, true);
    // With the guide already seen, each button goes straight to its own mode with a cross-dissolve
    // transition.
    for (auto [action, mode] : {std::pair{"startGame:", GameModeLimit}, std::pair{"startGame1:", GameModeInfinite}}) {
        menu->performAction(action, nullptr);
        auto game = std::dynamic_pointer_cast<GameViewController>(menu->presentedViewController());
        ASSERT_TRUE(game) << action;
        EXPECT_EQ(game->mode(), mode);
        EXPECT_EQ(game->modalTransitionStyle(), platform::ui::ModalTransitionStyle::CrossDissolve);
        ui.advance(0.5);
        menu->dismissViewController(false);
        ui.advance(0.6);
    }
}

// A press on the steering ring made while the menu still fades out, moved and held, steers once
// the game shows: the knob goes where the finger is then and follows it on.
TEST_F(MenuTest, APressOnTheRingDuringTheFadeToTheGameSteersOnceTheGameShows) {
    // Skins and a reset world are needed because the game builds the player's snake from the
    // catalogue; activity popups are removed so the tap reaches the button.
    PrefUtils::setPrefWithKey(HELP_HAVE_SEEN_KEY, true);
    scenefixture::installSkins(4);  // the game makes the player's snake from the catalogue
    scenefixture::resetWorld();
    ui.drain();
    for (auto& panel : popupsOn<ActivityView>(menu->view())) panel->removeFromSuperview();
    ui.window->layoutTree();
    auto endless = menu->outlet<platform::ui::Button>("endlessBtn");
    ASSERT_TRUE(endless);
    const platform::Rect b = endless->convertRectToView(endless->bounds(), nullptr);
    ui.tap({b.midX(), b.midY()});
    auto game = std::dynamic_pointer_cast<GameViewController>(menu->presentedViewController());
    ASSERT_TRUE(game) << "无尽模式 opens the game";
    // While the menu fades out the window ignores interaction, yet the press made during the fade
    // must still take effect once the game shows.
    ASSERT_TRUE(ui.window->isIgnoringInteraction()) << "the menu fades out";
    ui.window->layoutTree();
    auto ring = game->dirOut();
    const platform::Rect r = ring->convertRectToView(ring->bounds(), nullptr);
    const platform::Point o{r.midX(), r.midY()};
    auto knob = [&] {
        return platform::Point{game->dirInXConstraint()->constant(), game->dirInYConstraint()->constant()};
    };
    auto heading = [&] { return game->gameScene()->mySnake()->destDirection(); };

    // The finger goes down 20 points above the ring's centre and moves to 20 points right of it,
    // all within the fade; when the fade ends the knob should be at (20, 0) with heading 0, the
    // finger's position at that moment rather than where it first went down.
    ui.advance(0.1);
    ui.window->touchDown(1, {o.x, o.y - 20});
    ui.advance(0.1);
    ui.window->touchMove(1, {o.x + 20, o.y});
    ASSERT_TRUE(ui.window->isIgnoringInteraction()) << "still fading";
    ui.advance(platform::ui::ViewController::kTransitionDuration);
    ASSERT_FALSE(ui.window->isIgnoringInteraction());
    EXPECT_NEAR(knob().x, 20, 1e-9) << "the held press steers from where it is when the game shows";
    EXPECT_NEAR(knob().y, 0, 1e-9);
    EXPECT_NEAR(heading(), 0, 1e-9);
    // Moving to 20 points below the centre puts the knob at (0, 20); because screen y grows
    // downward, the heading becomes -π/2.
    ui.window->touchMove(1, {o.x, o.y + 20});
    EXPECT_NEAR(knob().x, 0, 1e-9) << "and the drag goes on steering";
    EXPECT_NEAR(knob().y, 20, 1e-9);
    EXPECT_NEAR(heading(), -M_PI / 2, 1e-9);
    // Lifting the finger recentres the knob but keeps the snake's last heading.
    ui.window->touchUp(1, {o.x, o.y + 20});
    EXPECT_EQ(knob().x, 0);
    EXPECT_EQ(knob().y, 0);
    EXPECT_NEAR(heading(), -M_PI / 2, 1e-9) << "the heading stays";
    menu->dismissViewController(false);
    ui.advance(0.6);
    scenefixture::resetWorld();
}

// The rules button opens the guide in mode 0 with a back button, and it does not set the
// game-starting guard.
TEST_F(MenuTest, TheRulesButtonOpensTheGuideWithABackButton) {
    menu->performAction("rule:", nullptr);
    auto help = std::dynamic_pointer_cast<HelpViewController>(menu->presentedViewController());
    ASSERT_TRUE(help);
    EXPECT_FALSE(help->enterFromStart());
    EXPECT_EQ(help->mode(), 0);
    EXPECT_FALSE(help->backBtn()->isHidden());
    EXPECT_FALSE(menu->gameStarting());
    ui.advance(0.5);
}

// A failed activity load started by the menu itself, with no progress, shows nothing; the same
// failure from the activity button shows an alert, and its spinner is gone by then.
TEST_F(MenuTest, TheActivityButtonShowsAFailureButStartUpStaysSilent) {
    // Lets the start-up activity request answer first, so the refusal queued next hits the request
    // under test.
    pumpFor(0.5);  // the menu's own request at start-up has answered
    server->misbehaveNext(gameserver::GameServer::Misbehave::Refused);
    menu->loadLatestActivityWithProgress(false);
    pumpFor(0.7);
    EXPECT_TRUE(alertTexts().empty());

    server->misbehaveNext(gameserver::GameServer::Misbehave::Refused);
    menu->performAction("activity:", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !alertTexts().empty(); }));
    EXPECT_FALSE(alertTexts()[0].empty());
    EXPECT_TRUE(ProgressView::shownSpinners().empty()) << "the spinner went with the answer";
}

// Five uses make the rating prompt due; a new menu then gets both it and the day's activity, and
// the test expects the prompt only after the activity popup closes.
TEST_F(MenuTest, AfterFiveUsesTheRatingPromptWaitsUntilNothingElseIsShownOverTheMenu) {
    EXPECT_TRUE(popupsOn<platform::ui::AlertView>(menu->view()).empty());
    for (int i = 0; i < 5; ++i) RatingPrompt::userDidUseApp();
    // Both due at launch: the day's activity comes first, and the prompt waits for it.
    auto again = showAsRoot(std::make_shared<StartViewController>());
    auto prompts = [&] { return popupsOn<platform::ui::AlertView>(again->view()); };
    auto activities = [&] { return popupsOn<ActivityView>(again->view()); };
    ASSERT_TRUE(pumpUntil([&] { return activities().size() + prompts().size() > 0; }));
    pumpFor(1.5);
    EXPECT_EQ(activities().size(), 1u);
    EXPECT_EQ(prompts().size(), 0u) << "one popup at a time";
    activities()[0]->back(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return prompts().size() == 1; }));
    EXPECT_TRUE(activities().empty());

    // "Remind me later", and a day on: the prompt waits for the screen over the menu to close.
    prompts()[0]->pressButton(RatingPrompt::RemindLater);
    // Advancing the wall clock 25 hours moves past a full day, so after "remind me later" the
    // prompt is due again.
    ui.clock->advanceWallMillis(25 * 3600 * 1000);
    again->performAction("rule:", nullptr);
    ui.advance(0.5);
    ASSERT_TRUE(again->presentedViewController());
    // Becoming active while the guide covers the menu must not show the prompt; it appears only
    // after the guide is dismissed.
    AppDelegate::shared().setWindow(ui.window);
    AppDelegate::shared().didBecomeActive();
    pumpFor(1.0);
    EXPECT_TRUE(prompts().empty());
    again->dismissViewController(false);
    EXPECT_TRUE(pumpUntil([&] { return prompts().size() == 1; }));
}

// While something covers the menu, the due prompt waits for it to go without a timer that
// would wake the still menu: the day's activity on the menu, then an alert on the window.
TEST_F(MenuTest, TheRatingPromptWaitsForWhatCoversTheMenuToGoWithoutLookingAgainOnATimer) {
    // Each case covers the menu, checks that no prompt appears and that no timer is pending, then
    // closes the cover and expects exactly one prompt.
    for (int i = 0; i < 5; ++i) RatingPrompt::userDidUseApp();
    auto again = showAsRoot(std::make_shared<StartViewController>());
    auto prompts = [&] { return popupsOn<platform::ui::AlertView>(again->view()); };
    ASSERT_TRUE(pumpUntil([&] { return !popupsOn<ActivityView>(again->view()).empty(); }));
    struct Case {
        const char* cover;
        std::function<std::function<void()>()> show;  // shows the cover; returns how it closes
    } cases[] = {
        {"the day's activity on the menu",
         [&]() -> std::function<void()> { return [&] { popupsOn<ActivityView>(again->view())[0]->back(nullptr); }; }},
        {"an alert on the window",
         [&]() -> std::function<void()> {
             auto alert = platform::ui::AlertView::show(nullptr, "", "网络无法连接，请检查网络设置", {"好的"}, nullptr);
             // The alert is on the window rather than the menu, so the menu is asked to prompt
             // again while that alert is up.
             again->askForRatingWhenFree();
             return [alert] { alert->pressButton(0); };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cover);
        auto close = c.show();
        pumpFor(1.5);
        EXPECT_TRUE(prompts().empty()) << "one popup at a time";
        EXPECT_FALSE(platform::RunLoop::main().hasPendingTimers()) << "nothing wakes the still menu";
        close();
        ASSERT_TRUE(pumpUntil([&] { return prompts().size() == 1; }));
        // "Remind me later", and a day on: due again.
        prompts()[0]->pressButton(RatingPrompt::RemindLater);
        // Moves the clock past a day so the next case starts with the prompt due again.
        ui.clock->advanceWallMillis(25 * 3600 * 1000);
    }
}

// An activity request whose reply runs neither block (the server refused it with 401) keeps
// the prompt back only for a while, not for the whole session.
TEST_F(MenuTest, AnActivityRequestThatNeverAnswersHoldsThePromptBackOnlyForAWhile) {
    // Both of the new menu's requests are refused with 401 and neither block runs, so the menu
    // never learns whether an activity is coming; the prompt is expected only after
    // kActivityWaitLimit has passed.
    for (int i = 0; i < 5; ++i) RatingPrompt::userDidUseApp();
    int refused = 0;
    // Counts re-login notifications, one for each refused request, so the test knows when both
    // refusals have been handled.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_RELOGIN_KEY, [&](const platform::Notification&) { ++refused; });
    // The first menu's requests are in; then the next menu's activity and mail list, both refused.
    ASSERT_TRUE(pumpUntil([&] {
        return server->lastRequest("activity_api/get_latest_activity") &&
               server->lastRequest("inbox_api/get_mail_list");
    }));
    server->misbehaveNext(gameserver::GameServer::Misbehave::Unauthorized, 2);
    auto again = showAsRoot(std::make_shared<StartViewController>());
    auto prompts = [&] { return popupsOn<platform::ui::AlertView>(again->view()); };
    ASSERT_TRUE(pumpUntil([&] { return refused == 2; }));
    pumpFor(1.0);
    EXPECT_TRUE(prompts().empty()) << "the activity may still come";
    ui.advance(StartViewController::kActivityWaitLimit);
    EXPECT_TRUE(pumpUntil([&] { return prompts().size() == 1; }, 5.0));
}

// The reward notification is expected to end in an alert that shows kCoinMessage.
TEST_F(MenuTest, TheCoinRewardRefreshesTheAccountAndTellsThePlayer) {
    NotificationUtils::sendNotification(NOTIFICATION_RELOAD_USER_AND_ALERT_COIN_CHANGE_KEY);
    ASSERT_TRUE(pumpUntil([&] { return !alertTexts().empty(); }));
    EXPECT_EQ(alertTexts()[0], StartViewController::kCoinMessage);
}

}  // namespace
