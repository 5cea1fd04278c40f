#include <nlohmann/json.hpp>

#include "screens/menu/HelpViewController.h"

#include <gtest/gtest.h>

#include "platform/ui/ImageView.h"
#include "platform/ui/Resources.h"
#include "screens/game/GameViewController.h"
#include "screens/menu/StartViewController.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "tests/support/platform/UiTestHarness.h"
#include "tests/support/screens/GameScreenFixture.h"

namespace {

class GuideTest : public ::testing::Test {
protected:
    // The guide over a bare screen standing in for the menu.
    std::shared_ptr<HelpViewController> open(bool fromStart, int64_t mode) {
        ui.window->setRootViewController(host);
        auto help = std::make_shared<HelpViewController>();
        help->setEnterFromStart(fromStart);
        help->setMode(mode);
        // As the menu does: the game of the mode follows the guide, presented by its opener.
        if (fromStart)
            help->setStartGame([host = std::weak_ptr(host)](int64_t mode) {
                if (auto opener = host.lock())
                    opener->presentViewController(StartViewController::makeGameViewController(mode), true);
            });
        host->presentViewController(help, false);
        ui.drain();
        return help;
    }
    // One drag of the player from right to left across the middle of the window.
    void swipeLeft(double distance) { ui.drag({900, 320}, {900 - distance, 320}, 12, 0.3); }

    uitest::Harness ui;
    std::shared_ptr<platform::ui::ViewController> host = std::make_shared<platform::ui::ViewController>();
};

TEST_F(GuideTest, ThreeFullScreenPagesOfItsOwnPictures) {
    auto help = open(false, 0);
    EXPECT_TRUE(PrefUtils::booleanPrefForKey(HELP_HAVE_SEEN_KEY));
    auto scroll = help->scrollView();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->contentSize(), (platform::Size{3 * 1136, 640}));
    EXPECT_TRUE(scroll->isPagingEnabled());
    EXPECT_FALSE(scroll->bounces());
    int pages = 0;
    for (const auto& sub : scroll->subviews()) {
        auto page = std::dynamic_pointer_cast<platform::ui::ImageView>(sub);
        if (!page) continue;
        EXPECT_TRUE(page->image()) << "guide picture " << pages + 1;
        EXPECT_EQ(page->frame(), (platform::Rect{{pages * 1136.0, 0}, {1136, 640}}));
        ++pages;
    }
    EXPECT_EQ(pages, 3);

    // A bigger window keeps one page per screen.
    ui.window->resize({1600, 900});
    ui.window->layoutTree();
    EXPECT_EQ(scroll->contentSize(), (platform::Size{3 * 1600, 900}));
}

TEST_F(GuideTest, OpenedFromTheRulesItStaysOnTheLastPageUntilItsBackButton) {
    auto help = open(false, 0);
    for (int i = 0; i < 3; ++i) {
        swipeLeft(700);
        ui.advance(1.0);
    }
    EXPECT_DOUBLE_EQ(help->scrollView()->contentOffset().x, 2 * 1136);
    EXPECT_EQ(host->presentedViewController(), help);
    help->backBtn()->sendActions(platform::ui::TouchUpInside);
    ui.advance(1.0);
    EXPECT_FALSE(host->presentedViewController());
    EXPECT_FALSE(help->presentingViewController()) << "the back button closes the guide";
}

TEST_F(GuideTest, OpenedFromAGameButtonPushingPastTheLastPageClosesItForTheGame) {
    auto help = open(true, 1);
    swipeLeft(700);
    ui.advance(1.0);
    // A drag that ends between the second and third pages starts nothing.
    ui.drag({900, 320}, {600, 320}, 12, 0.3);
    EXPECT_EQ(host->presentedViewController(), help);
    ui.advance(1.0);
    EXPECT_DOUBLE_EQ(help->scrollView()->contentOffset().x, 2 * 1136);
    EXPECT_TRUE(help->enterFromStart());
    swipeLeft(400);
    EXPECT_FALSE(help->enterFromStart());
    ui.advance(1.0);
    auto game = std::dynamic_pointer_cast<GameViewController>(host->presentedViewController());
    ASSERT_TRUE(game) << "the game follows the guide";
    EXPECT_EQ(game->mode(), GameModeLimit);
    host->dismissViewController(false);
    ui.advance(0.5);
}

// The wheel turns the pages as drags do, and a notch more on the last page starts the game, as
// a drag past it does; from the rules button it stays there.
TEST_F(GuideTest, TheWheelPastTheLastPageStartsTheGameOnlyFromAGameButton) {
    for (const bool fromStart : {true, false}) {
        SCOPED_TRACE(fromStart ? "from a game button" : "from the rules button");
        auto help = open(fromStart, 1);
        for (int notch = 0; notch < 2; ++notch) {
            ui.window->scrollWheel({900, 320}, 0, 1);
            ui.advance(1.0);
        }
        EXPECT_DOUBLE_EQ(help->scrollView()->contentOffset().x, 2 * 1136);
        EXPECT_EQ(host->presentedViewController(), help) << "reaching the last page starts nothing";
        // A touchpad's slight scroll back, or on by less than a notch, turns no page: no drag.
        for (const double step : {-0.3, 0.3, -0.3}) {
            ui.window->scrollWheel({900, 320}, 0, step);
            ui.advance(1.0);
        }
        EXPECT_EQ(host->presentedViewController(), help) << "a slight scroll starts nothing";
        ui.window->scrollWheel({900, 320}, 0, 1);
        ui.advance(1.0);
        auto game = std::dynamic_pointer_cast<GameViewController>(host->presentedViewController());
        EXPECT_EQ(static_cast<bool>(game), fromStart);
        host->dismissViewController(false);
        ui.advance(0.5);
    }
}

// The last page's words say how the guide is left, and they are true for the way it opened:
// swiping on starts the game only after a game button; from the rules button the back button
// (shown there only) returns to the menu.
TEST_F(GuideTest, TheLastPageSaysHowThisGuideIsLeft) {
    struct Case {
        bool fromStart;
        const char* words;
        bool backShown;
    } cases[] = {{true, HelpViewController::kEndWordsToGame, false},
                 {false, HelpViewController::kEndWordsToMenu, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromStart ? "from a game button" : "from the rules button");
        auto help = open(c.fromStart, c.fromStart ? 1 : 0);
        auto scroll = help->scrollView();
        auto words = help->endWords();
        ASSERT_TRUE(words);
        ASSERT_TRUE(words->image());
        EXPECT_EQ(words->image(), platform::ui::Resources::image(c.words));
        EXPECT_EQ(help->backBtn()->isHidden(), !c.backShown);
        // On the last page and as large as it, at any window shape, like the page's picture.
        for (platform::Size size : {platform::Size{1136, 640}, platform::Size{1536, 640}, platform::Size{1136, 909}}) {
            ui.window->resize(size);
            ui.window->layoutTree();
            auto page = words->superview();
            ASSERT_TRUE(page);
            EXPECT_EQ(page->frame(), (platform::Rect{{2 * size.width, 0}, size}));
            EXPECT_EQ(words->frame(), (platform::Rect{{0, 0}, size}));
            EXPECT_EQ(words->contentMode(), platform::ui::ContentMode::AspectFill);
        }
        ui.window->resize({1136, 640});
        ui.window->layoutTree();
        for (int i = 0; i < 3; ++i) {
            swipeLeft(700);
            ui.advance(1.0);
        }
        // What the words promise happens.
        if (c.fromStart) {
            EXPECT_TRUE(std::dynamic_pointer_cast<GameViewController>(host->presentedViewController()));
        } else {
            EXPECT_EQ(host->presentedViewController(), help) << "swiping on does nothing here";
            help->backBtn()->sendActions(platform::ui::TouchUpInside);
            ui.advance(1.0);
        }
        if (host->presentedViewController()) host->dismissViewController(false);
        ui.advance(0.5);
        EXPECT_FALSE(host->presentedViewController());
    }
}

// The player resizes the window while on a page: the guide stays on that page, and pushing
// past the last page still starts the game at the new size.
TEST_F(GuideTest, AResizeKeepsThePageAndTheLastPageCheck) {
    auto help = open(true, 2);
    auto scroll = help->scrollView();
    ui.window->resize({1536, 640});
    ui.window->layoutTree();
    for (int i = 0; i < 2; ++i) {
        swipeLeft(700);
        ui.advance(1.0);
    }
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 2 * 1536);
    ui.window->resize({1136, 852});
    ui.window->layoutTree();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 2 * 1136) << "still the third page";
    EXPECT_EQ(scroll->contentSize(), (platform::Size{3 * 1136, 852}));
    swipeLeft(400);
    ui.advance(1.0);
    auto game = std::dynamic_pointer_cast<GameViewController>(host->presentedViewController());
    ASSERT_TRUE(game) << "the game follows the guide";
    host->dismissViewController(false);
    ui.advance(0.5);
}

TEST_F(GuideTest, EscapeWorksAsTheBackButtonOnlyWhereThereIsOne) {
    auto fromStart = open(true, 2);
    EXPECT_FALSE(fromStart->pressBegan(platform::ui::Press::Escape));
    EXPECT_EQ(host->presentedViewController(), fromStart);
    host->dismissViewController(false);
    ui.drain();
    auto fromRules = open(false, 0);
    EXPECT_TRUE(fromRules->pressBegan(platform::ui::Press::Escape));
    ui.advance(1.0);
    EXPECT_FALSE(host->presentedViewController());
}

// The second page names the corner the boost button is in for the hand the player steers with,
// and the game screen puts the button in that corner.
TEST(GuideHand, TheSecondPageNamesTheBoostButtonsCornerForEitherHand) {
    struct Case {
        const char* hand;
        std::optional<bool> leftHand;  // nothing chosen yet: the left
        const char* words;
        bool buttonAtLeft;
    } cases[] = {{"not chosen", std::nullopt, HelpViewController::kBoostWordsAtRight, false},
                 {"左手", true, HelpViewController::kBoostWordsAtRight, false},
                 {"右手", false, HelpViewController::kBoostWordsAtLeft, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hand);
        if (c.leftHand) PrefUtils::setPrefWithKey(USE_LEFT_HAND, *c.leftHand);
        gametest::GameScreen g;
        for (bool fromStart : {false, true}) {
            auto help = std::make_shared<HelpViewController>();
            help->setEnterFromStart(fromStart);
            g.menu->presentViewController(help, false);
            g.h.window->layoutTree();
            auto words = help->boostWords();
            ASSERT_TRUE(words);
            ASSERT_TRUE(words->image());
            EXPECT_EQ(words->image(), platform::ui::Resources::image(c.words));
            // Over the whole second page, like the page's picture.
            ASSERT_TRUE(words->superview());
            EXPECT_EQ(words->superview()->frame(), (platform::Rect{{1136, 0}, {1136, 640}}));
            EXPECT_EQ(words->frame(), (platform::Rect{{0, 0}, {1136, 640}}));
            g.menu->dismissViewController(false);
            g.h.drain();
        }
        g.present();
        g.h.window->layoutTree();
        auto button = g.game->spup();
        ASSERT_TRUE(button);
        const platform::Rect r = button->convertRectToView(button->bounds(), nullptr);
        EXPECT_EQ(r.midX() < 1136 / 2, c.buttonAtLeft) << "the boost button is where the guide says";
        EXPECT_GT(r.midY(), 640 / 2);
        PrefUtils::setPrefWithKey(USE_LEFT_HAND, nullptr);
    }
}

}  // namespace
