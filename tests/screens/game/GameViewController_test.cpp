// The game screen driven headless: steering, boost, the heads-up display, the end panel and
// every way of closing it.
#include <gtest/gtest.h>

#include <cmath>

#include "game/world/GameMapManager.h"
#include "platform/ui/render/SpriteRendererView.h"
#include "screens/share/SharePasteTipView.h"
#include "screens/share/SharePlatformView.h"
#include "services/models/RankTodayBestItem.h"
#include "services/models/TopItem.h"
#include "services/util/NotificationNames.h"
#include "tests/support/screens/GameScreenFixture.h"

using namespace platform;
using namespace platform::ui;
using gametest::GameScreen;

namespace {

// Drives the game screen headless through the GameScreen fixture: each test builds a screen,
// presents it, then feeds touches, presses and notifications through its window and checks the
// controller's outlets, layout constraints, labels and the player's snake. Rank rows reach the
// controller only as NOTIFICATION_UPDATE_RANK posts built by postRank, and the tests read the
// labels straight after posting. Tests that store USE_LEFT_HAND set it back to nullptr afterwards,
// so a test that stores nothing sees the left-hand default. The end-panel tests rely on the
// fixture's playToTheEnd to run a game to its end before pressing the panel's buttons.
constexpr double kPi = 3.141592653589793;

// Builds one TopItem per row in the given order, with lengths falling by 10 from 990: 21 rows give
// 990, 980, … 790. The bool marks the player's own snake.
void postRank(const std::vector<std::pair<std::string, bool>>& rows) {
    std::vector<TopItemPtr> items;
    int64_t length = 1000;
    for (auto& [name, mine] : rows) {
        auto item = std::make_shared<TopItem>();
        item->setName(name);
        // The decrement runs before the call, so the first item gets 990 rather than 1000, which
        // is the "990" the heads-up display test expects.
        item->setLength(length -= 10);
        item->setIsMySnake(mine);
        items.push_back(item);
    }
    NotificationCenter::defaultCenter().post(NOTIFICATION_UPDATE_RANK, items);
}

// Channels are floating point, so colours are matched within 1e-3 on each channel, alpha included,
// rather than with exact equality.
bool sameColor(graphics::Color a, graphics::Color b) {
    return std::fabs(a.r - b.r) < 1e-3 && std::fabs(a.g - b.g) < 1e-3 && std::fabs(a.b - b.b) < 1e-3 &&
           std::fabs(a.a - b.a) < 1e-3;
}

}  // namespace

// The cases are no stored preference, stored true and stored false; only an explicit false gives
// the right-hand layout.
TEST(GameViewController, LoadsTheSceneAndTheHandSetOfThePreference) {
    struct Case {
        std::optional<bool> stored;
        bool left;
    } cases[] = {{std::nullopt, true}, {true, true}, {false, false}};
    for (auto& c : cases) {
        // The nullopt case writes nothing and relies on no value being stored when it runs first.
        if (c.stored) PrefUtils::setPrefWithKey(USE_LEFT_HAND, *c.stored);
        GameScreen s;
        s.present();
        EXPECT_EQ(s.game->useLeftHand(), c.left);
        ASSERT_TRUE(s.game->gameScene());
        EXPECT_EQ(s.game->gameScene()->mode(), GameModeLimit);
        EXPECT_EQ(s.game->skView()->scene(), s.game->gameScene());
        EXPECT_EQ(s.game->rankNameLabelArr().size(), 10u);
        EXPECT_EQ(s.game->rankScoreLabelArr().size(), 10u);
        // The tags show the numbering: name labels run 1001 to 1010 and score labels 2001 to 2010,
        // so index 3 is 1004 and index 9 is 2010.
        EXPECT_EQ(s.game->rankNameLabelArr()[3]->tag(), 1004);
        EXPECT_EQ(s.game->rankScoreLabelArr()[9]->tag(), 2010);
        // Left hand uses the unsuffixed outlets, right hand the ones ending in "1"; the other set
        // must be hidden.
        const std::string set = c.left ? "" : "1";
        EXPECT_EQ(s.game->dirOut(), s.game->outletView("directionOut" + set));
        EXPECT_EQ(s.game->spup(), s.game->outletView("speedup" + set));
        EXPECT_FALSE(s.game->dirOut()->isHidden());
        EXPECT_TRUE(s.game->outletView(c.left ? "directionOut1" : "directionOut")->isHidden());
        EXPECT_TRUE(s.game->outletView(c.left ? "speedup1" : "speedup")->isHidden());
        // The knob's horizontal constraint comes from a different edge per hand: the leading
        // constraint for left, the trailing one of the "1" set for right.
        EXPECT_EQ(s.game->dirOutXConstraint(), s.game->constraintOutlet(c.left ? "directionOutLeadingConstraint"
                                                                               : "directionOutTrailingConstraint1"));
        EXPECT_EQ(s.game->supportedInterfaceOrientations(), 26u);
        EXPECT_FALSE(s.game->isMusicPlaying()) << "background music off: no player";
        // The ring sits in the bottom corner of its half.
        const Point centre = s.ringCentre();
        // 568 is half of the 1136-point window, so the ring's centre lies left of it exactly for
        // the left hand.
        EXPECT_EQ(centre.x < 568, c.left);
        EXPECT_GT(centre.y, 400);
        // Clears the stored preference so the next case and later tests start from the default.
        PrefUtils::setPrefWithKey(USE_LEFT_HAND, nullptr);
    }
}

// Each case gives a touch offset from the ring centre and the expected knob offset and heading;
// touches past the reach are clamped along the same direction. Worked diagonal: (240, -320) is 400
// long, scaled to 30 gives (18, -24), and the heading is atan2(320, 240) because world y points up
// while screen y points down.
TEST(GameViewController, SteeringTable) {
    // Ring 120 wide, knob 50: the knob's reach is 60 - 25 - 5 = 30.
    struct Case {
        const char* what;
        double dx, dy;  // the touch from the ring's centre, screen y downward
        double knobX, knobY, heading;
    } cases[] = {
        {"centre", 0, 0, 0, 0, 0},
        {"inside, right", 20, 0, 20, 0, 0},
        {"straight up", 0, -25, 0, -25, kPi / 2},
        {"straight down", 0, 25, 0, 25, -kPi / 2},
        {"far up, clamped", 0, -300, 0, -30, kPi / 2},
        {"far along a diagonal", 240, -320, 18, -24, std::atan2(320.0, 240.0)},
    };
    for (bool left : {true, false}) {
        PrefUtils::setPrefWithKey(USE_LEFT_HAND, left);
        for (auto& c : cases) {
            GameScreen s;
            s.present();
            const Point o = s.ringCentre();
            // Mirror the horizontal offsets for the right hand so the touch stays on its half.
            const double sx = left ? 1 : -1;
            s.h.window->touchDown(1, {o.x + sx * c.dx, o.y + c.dy});
            // The knob's x constraint is mirrored with the touch for the right hand, so it is
            // compared against sx times the table value.
            EXPECT_NEAR(s.game->dirInXConstraint()->constant(), sx * c.knobX, 1e-9) << c.what << " left " << left;
            EXPECT_NEAR(s.game->dirInYConstraint()->constant(), c.knobY, 1e-9) << c.what;
            // A mirrored touch turns heading h into pi - h, wrapped into (-pi, pi] by atan2: a
            // heading of 0 becomes pi.
            const double heading = left ? c.heading : std::atan2(std::sin(kPi - c.heading), std::cos(kPi - c.heading));
            // A touch on the exact centre gives no direction, so the snake keeps its starting
            // heading of 0 instead of the mirrored pi.
            const double expected = c.dx == 0 && c.dy == 0 ? 0 : heading;
            // Headings are compared as directions: pi and -pi are the same.
            EXPECT_NEAR(std::remainder(s.game->gameScene()->mySnake()->destDirection() - expected, 2 * kPi), 0, 1e-9)
                << c.what << " left " << left;
            s.h.window->touchUp(1, {o.x + sx * c.dx, o.y + c.dy});
        }
    }
    PrefUtils::setPrefWithKey(USE_LEFT_HAND, nullptr);
}

// A touch at exactly half the width belongs to neither half, and a touch on the other half is not
// the steering hand, so neither moves the knob or the heading.
TEST(GameViewController, TouchesAtHalfTheWidthOrOnTheOtherHalfSteerNothing) {
    for (bool left : {true, false}) {
        PrefUtils::setPrefWithKey(USE_LEFT_HAND, left);
        GameScreen s;
        s.present();
        const double before = s.game->gameScene()->mySnake()->destDirection();
        // 800 is on the right half for a left-handed layout and 300 on the left half for a
        // right-handed one.
        for (double x : {568.0, left ? 800.0 : 300.0}) {
            s.h.window->touchDown(1, {x, 100});
            s.h.window->touchMove(1, {x, 200});
            s.h.window->touchUp(1, {x, 200});
        }
        EXPECT_EQ(s.game->dirInXConstraint()->constant(), 0);
        EXPECT_EQ(s.game->dirInYConstraint()->constant(), 0);
        EXPECT_EQ(s.game->gameScene()->mySnake()->destDirection(), before);
    }
    PrefUtils::setPrefWithKey(USE_LEFT_HAND, nullptr);
}

TEST(GameViewController, LiftingOnTheSteeringHalfRecentresTheKnobAndKeepsTheHeading) {
    GameScreen s;
    s.present();
    const Point o = s.ringCentre();
    s.h.window->touchDown(1, {o.x, o.y - 20});
    // Moving to the ring's right gives knob x 20 and heading 0, which the lift must keep.
    s.h.window->touchMove(1, {o.x + 20, o.y});
    EXPECT_NEAR(s.game->dirInXConstraint()->constant(), 20, 1e-9);
    s.h.window->touchUp(1, {o.x + 20, o.y});
    EXPECT_EQ(s.game->dirInXConstraint()->constant(), 0);
    EXPECT_EQ(s.game->dirInYConstraint()->constant(), 0);
    EXPECT_NEAR(s.game->gameScene()->mySnake()->destDirection(), 0, 1e-9) << "the heading stays";

    // Dragged across to the other half and lifted there: the knob stays where it was.
    s.h.window->touchDown(1, {o.x, o.y + 20});
    // The default layout is left-handed, so x 900 is on the other half: the move there is ignored
    // and the knob keeps the y of 20 from the touch-down, with heading straight down (-pi/2).
    s.h.window->touchMove(1, {900, o.y});
    s.h.window->touchUp(1, {900, o.y});
    EXPECT_NEAR(s.game->dirInYConstraint()->constant(), 20, 1e-9);
    EXPECT_NEAR(s.game->gameScene()->mySnake()->destDirection(), -kPi / 2, 1e-9);
}

TEST(GameViewController, BoostButtonSequence) {
    GameScreen s;
    s.present();
    auto snake = s.game->gameScene()->mySnake();
    snake->setEatFoodCount(10);  // a new snake that has eaten nothing cannot boost
    auto button = s.game->spup();
    s.h.window->layoutTree();
    const Rect r = button->convertRectToView(button->bounds(), nullptr);
    const Point inside{r.midX(), r.midY()};

    // Boost is held from touch-down to the end of that touch, not while the finger stays on the
    // button.
    s.h.window->touchDown(1, inside);
    EXPECT_TRUE(snake->speedUp()) << "down";
    s.h.window->touchUp(1, inside);
    EXPECT_FALSE(snake->speedUp()) << "up inside";

    s.h.window->touchDown(1, inside);
    // Leaving the button while held does not release the boost; only the touch ending does.
    s.h.window->touchMove(1, {r.origin.x - 200, r.origin.y - 200});
    EXPECT_TRUE(snake->speedUp()) << "still held while outside";
    s.h.window->touchUp(1, {r.origin.x - 200, r.origin.y - 200});
    EXPECT_FALSE(snake->speedUp()) << "up outside";

    s.h.window->touchDown(1, inside);
    EXPECT_TRUE(snake->speedUp());
    // A cancelled touch releases the boost like a lift.
    s.h.window->cancelAllTouches();
    EXPECT_FALSE(snake->speedUp()) << "cancel";

    // Steering with the mouse and boosting with the keyboard or the other button at once.
    const Point o = s.ringCentre();
    // The mouse steers with its own touch id while the presses boost, so both inputs act at once.
    s.h.window->touchDown(kMouseTouchId, {o.x, o.y - 20});
    s.h.window->pressBegan(Press::Space);
    EXPECT_TRUE(snake->speedUp());
    EXPECT_TRUE(button->isHighlighted());
    // The boost is held while any source holds it: releasing Space with the secondary button still
    // down keeps it on.
    s.h.window->pressBegan(Press::SecondaryButton);
    s.h.window->pressEnded(Press::Space);
    EXPECT_TRUE(snake->speedUp()) << "the right button still holds it";
    s.h.window->pressEnded(Press::SecondaryButton);
    EXPECT_FALSE(snake->speedUp());
    EXPECT_FALSE(button->isHighlighted());
    s.h.window->pressBegan(Press::Space);
    // Cancelling presses releases the boost but leaves the steering: the heading stays pi/2 from
    // the mouse above the ring.
    s.h.window->cancelAllPresses();  // the window lost focus
    EXPECT_FALSE(snake->speedUp());
    EXPECT_NEAR(snake->destDirection(), kPi / 2, 1e-9);
    s.h.window->touchUp(kMouseTouchId, {o.x, o.y - 20});
}

TEST(GameViewController, HeadsUpDisplayTextsAndColours) {
    GameScreen s;
    s.present();
    auto& center = NotificationCenter::defaultCenter();
    EXPECT_EQ(s.game->lengthLabel()->text(), "长度 :0") << "the layout's text until the first update";
    // The length and kill counts arrive together as one JSON object and fill both labels with
    // their prefixes.
    center.post(NOTIFICATION_UPDATE_LENGTH_AND_KILL, nlohmann::json{{"length", 1234}, {"kill", 5}});
    EXPECT_EQ(s.game->lengthLabel()->text(), "长度 :1234");
    EXPECT_EQ(s.game->killLabel()->text(), "击杀 :5");
    center.post(NOTIFICATION_UPDATE_TIME, nlohmann::json{{"time", "04:07"}});
    EXPECT_EQ(s.game->timeLabel()->text(), "04:07");
    EXPECT_FALSE(s.game->timeLabel()->isHidden());

    std::vector<std::pair<std::string, bool>> rows;
    // 21 rows with the player fourth: only the first ten are shown, and the player's row turns red
    // in both name and score.
    for (int i = 0; i < 21; ++i) rows.push_back({"snake" + std::to_string(i), i == 3});
    postRank(rows);
    const auto& names = s.game->rankNameLabelArr();
    const auto& scores = s.game->rankScoreLabelArr();
    EXPECT_EQ(names[0]->text(), "snake0");
    EXPECT_EQ(scores[0]->text(), "990");
    EXPECT_EQ(names[3]->text(), "snake3");
    EXPECT_TRUE(sameColor(names[3]->textColor(), graphics::Color{1, 0, 0, 1}));
    EXPECT_TRUE(sameColor(scores[3]->textColor(), graphics::Color{1, 0, 0, 1}));
    // Other rows keep the normal row colour.
    EXPECT_TRUE(sameColor(names[4]->textColor(), graphics::Color::rgb(86, 96, 105)));
    EXPECT_EQ(names[9]->text(), "snake9");

    // The player below the tenth place: no row is red.
    rows.clear();
    // The player is 16th, outside the ten shown rows, so no row is red.
    for (int i = 0; i < 21; ++i) rows.push_back({"s" + std::to_string(i), i == 15});
    postRank(rows);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(sameColor(names[i]->textColor(), GameViewController::kRowColor)) << i;

    // Fewer items than rows: the loop stops at the items, the rest are empty.
    postRank({{"one", true}, {"two", false}});
    EXPECT_EQ(names[1]->text(), "two");
    EXPECT_EQ(names[2]->text(), "");
    EXPECT_EQ(scores[9]->text(), "");

    // No today's best stored: the layout's texts stay.
    EXPECT_EQ(s.game->todayBestNameLabel()->text(), "--");
    EXPECT_EQ(s.game->todayBestScoreLabel()->text(), "--");
    // A malformed object changes nothing.
    center.post(NOTIFICATION_UPDATE_LENGTH_AND_KILL, std::string("length"));
    center.post(NOTIFICATION_UPDATE_RANK, nlohmann::json::array());
    EXPECT_EQ(s.game->lengthLabel()->text(), "长度 :1234");
}

// Today's best is chosen by mode: the challenge entry for the time-limited game, the endless entry
// for the endless one, shown once a rank update arrives.
TEST(GameViewController, TodaysBestOfTheModeAndTheEndlessModeHidesTheTime) {
    RankTodayBestItem::saveBestItemTodayWithDict({{"challenge_top_info", {{"nickname", "限时王"}, {"score", 4321}}},
                                                  {"endless_top_info", {{"nickname", "无尽王"}, {"score", 8765}}}});
    ASSERT_TRUE(RankTodayBestItem::bestItemToday());
    struct Case {
        int64_t mode;
        const char* name;
        const char* score;
        bool timeHidden;
    } cases[] = {{GameModeLimit, "限时王", "4321", false}, {GameModeInfinite, "无尽王", "8765", true}};
    for (auto& c : cases) {
        GameScreen s(c.mode);
        s.present();
        // Only the endless game hides the time.
        EXPECT_EQ(s.game->timeLabel()->isHidden(), c.timeHidden);
        postRank({{"a", false}});
        EXPECT_EQ(s.game->todayBestNameLabel()->text(), c.name);
        EXPECT_EQ(s.game->todayBestScoreLabel()->text(), c.score);
    }
}

// When only the other mode has a best stored, the endless game keeps the layout's "--" texts.
TEST(GameViewController, AModeWithNoBestTodayShowsTheEmptyStateOfTheLayout) {
    // Only a time-limited best today: the endless game has none yet.
    RankTodayBestItem::saveBestItemTodayWithDict({{"challenge_top_info", {{"nickname", "限时王"}, {"score", 4321}}}});
    ASSERT_TRUE(RankTodayBestItem::bestItemToday());
    struct Case {
        int64_t mode;
        const char* name;
        const char* score;
    } cases[] = {{GameModeLimit, "限时王", "4321"}, {GameModeInfinite, "--", "--"}};
    for (auto& c : cases) {
        GameScreen s(c.mode);
        s.present();
        postRank({{"a", false}});
        EXPECT_EQ(s.game->todayBestNameLabel()->text(), c.name) << c.mode;
        EXPECT_EQ(s.game->todayBestScoreLabel()->text(), c.score) << c.mode;
    }
}

TEST(GameViewController, EndPanelAgainRestartsTheSameSceneAndBackClosesAndFreesIt) {
    // Music on, so the tests can see it stop at the end, start again with the new game and stop on
    // closing.
    GameScreen s(GameModeLimit, /*music=*/true);
    s.present();
    EXPECT_TRUE(s.game->isMusicPlaying());
    std::weak_ptr<GameScene> scene = s.game->gameScene();

    auto panel = s.playToTheEnd();
    ASSERT_TRUE(panel) << "a time-limited game ends";
    EXPECT_FALSE(s.game->isMusicPlaying()) << "the music stops at the end";
    // The panel shows the player's final length.
    EXPECT_EQ(panel->lengthLabel()->text(), std::to_string(scene.lock()->mySnake()->length()));
    // The panel covers the whole 1136 by 640 window with its container centred, which is why a tap
    // beside the buttons is swallowed.
    EXPECT_EQ(panel->frame(), makeRect(0, 0, 1136, 640));
    EXPECT_EQ(panel->containerView()->center(), (Point{568, 320}));

    // Touches beside the buttons do not steer what lies beneath.
    const double heading = scene.lock()->mySnake()->destDirection();
    s.h.tap({100, 600});
    EXPECT_EQ(scene.lock()->mySnake()->destDirection(), heading);

    s.press(panel->againBtn());
    EXPECT_FALSE(panel->superview()) << "again removes the panel";
    EXPECT_EQ(s.game->gameScene(), scene.lock()) << "the same scene plays again";
    EXPECT_FALSE(scene.lock()->gameEnd());
    // Again restarts the same scene with a fresh start countdown and a full set of 21 snakes on
    // the map.
    EXPECT_EQ(scene.lock()->countdownMiliSeconds(), GameScene::kStartCountdownMiliSeconds);
    EXPECT_TRUE(s.game->isMusicPlaying());
    EXPECT_EQ(GameMapManager::sharedManager().snakeCount(), 21u);

    panel = s.playToTheEnd();
    ASSERT_TRUE(panel) << "the second game ends too";
    s.press(panel->backBtn());
    EXPECT_FALSE(panel->superview());
    EXPECT_TRUE(s.game->isClosed());
    // Back releases the scene and empties the map grid; the weak pointer shows the scene is freed
    // once the dismissal has run.
    EXPECT_FALSE(s.game->gameScene());
    EXPECT_FALSE(s.game->isMusicPlaying());
    EXPECT_EQ(GameMapManager::sharedManager().snakeCount(), 0u) << "the grid keeps no closed game's snakes";
    s.h.advance(0.5);  // the cross-dissolve out
    EXPECT_FALSE(s.menu->presentedViewController());
    EXPECT_TRUE(scene.expired()) << "the scene is freed";

    // Nothing reaches the closed screen: its labels no longer follow the notifications.
    NotificationCenter::defaultCenter().post(NOTIFICATION_UPDATE_LENGTH_AND_KILL,
                                             nlohmann::json{{"length", 1}, {"kill", 1}});
    // The label must not take the posted value, so the closed screen no longer observes the
    // notification.
    EXPECT_NE(s.game->lengthLabel()->text(), "长度 :1");
    // A frame after closing must not reach the released scene.
    s.frame();
}

TEST(GameViewController, EscapeGoesBackOnlyFromTheEndPanel) {
    GameScreen s;
    s.present();
    // During play Escape is not handled: pressBegan returns false and the screen stays open.
    EXPECT_FALSE(s.game->pressBegan(Press::Escape)) << "no way back during play";
    EXPECT_FALSE(s.game->isClosed());
    ASSERT_TRUE(s.playToTheEnd());
    // The share sheet and the paste popup over the panel close first.
    auto sheet = SharePlatformView::showInView(s.game->view(), {"sina"}, nullptr);
    s.h.window->pressBegan(Press::Escape);
    s.h.window->pressEnded(Press::Escape);
    EXPECT_FALSE(sheet->superview());
    bool denied = false;
    // Closing the paste popup with Escape answers it with false, which sets denied.
    auto paste = SharePasteTipView::showInView(s.game->view(), "t", "好的", [&](bool yes) { denied = !yes; });
    s.h.window->pressBegan(Press::Escape);
    s.h.window->pressEnded(Press::Escape);
    EXPECT_FALSE(paste->superview());
    EXPECT_TRUE(denied);
    EXPECT_FALSE(s.game->isClosed());
    // With no popup left, Escape acts as the panel's back button.
    s.h.window->pressBegan(Press::Escape);
    s.h.window->pressEnded(Press::Escape);
    EXPECT_TRUE(s.game->isClosed());
    EXPECT_FALSE(s.endPanel());
}

TEST(GameViewController, ClosingByThePresenterOrTheAppEndingEndsTheGame) {
    // Both the presenter dismissing everything above it and the application terminating must close
    // the screen, stop the music and empty the map.
    for (bool terminate : {false, true}) {
        GameScreen s(GameModeInfinite, /*music=*/true);
        s.present();
        for (int i = 0; i < 40; ++i) s.frame();
        std::weak_ptr<GameScene> scene = s.game->gameScene();
        ASSERT_GT(GameMapManager::sharedManager().snakeCount(), 0u);
        if (terminate)
            Application::shared().terminate();
        else
            s.menu->dismissViewController(false);  // the re-login closes every screen above the menu
        EXPECT_TRUE(s.game->isClosed());
        EXPECT_FALSE(s.game->isMusicPlaying());
        EXPECT_EQ(GameMapManager::sharedManager().snakeCount(), 0u);
        s.frame();  // no frame reaches the released scene
        // Only after a dismissal is the controller expected to be free once the test drops its
        // pointer.
        if (!terminate) {
            std::weak_ptr<GameViewController> game = s.game;
            s.game.reset();
            EXPECT_TRUE(game.expired()) << "nothing holds the closed screen";
        }
        // After termination the scene may still be held, so its release is checked only on the
        // dismissal path.
        EXPECT_TRUE(scene.expired() || terminate);
    }
    // A later game starts clean.
    GameScreen s;
    s.present();
    // A new screen finds 21 snakes, so closing left the shared map manager ready for another game.
    EXPECT_EQ(GameMapManager::sharedManager().snakeCount(), 21u);
}

TEST(GameViewController, InTheBackgroundTheGameStandsStillAndTheMusicIsHeld) {
    GameScreen s(GameModeLimit, /*music=*/true);
    s.present();
    // Ninety frames steering to the middle let the start countdown begin to run without the player
    // dying.
    for (int i = 0; i < 90; ++i) {
        s.steerToCentre();
        s.frame();
    }
    const auto& scene = s.game->gameScene();
    auto head = [&] { return scene->mySnake()->bodyNodes().front()->position(); };
    const Point before = head();
    const int64_t countdown = scene->countdownMiliSeconds();
    ASSERT_LT(countdown, GameScene::kStartCountdownMiliSeconds);

    // In the background no frame updates the world: the head and the countdown stay as they were
    // across 300 frames.
    Application::shared().enterBackground();
    EXPECT_TRUE(s.game->isMusicPaused());
    for (int i = 0; i < 300; ++i) s.frame();  // five seconds minimised
    EXPECT_EQ(head(), before) << "no frame updates in the background";
    EXPECT_EQ(scene->countdownMiliSeconds(), countdown);
    EXPECT_FALSE(s.endPanel());

    Application::shared().enterForeground();
    Application::shared().becomeActive();
    EXPECT_TRUE(s.game->isMusicPlaying());
    EXPECT_FALSE(s.game->isMusicPaused());
    s.frame();
    // The first frame back does not count the time spent away; the next frame counts its 16 ms as
    // usual.
    EXPECT_EQ(scene->countdownMiliSeconds(), countdown) << "the gap does not count";
    EXPECT_NE(head(), before) << "play goes on from where it was";
    s.frame();
    EXPECT_EQ(scene->countdownMiliSeconds(), countdown - 16);
}
