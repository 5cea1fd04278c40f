// The layout check of the game screen with its heads-up display, the end panel, and the share
// sheet and paste popup over the end panel.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "screens/share/SharePasteTipView.h"
#include "screens/share/SharePlatformView.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"
#include "tests/screens/layout/LayoutCheck.h"
#include "tests/support/screens/GameScreenFixture.h"

namespace game_layout_test {

class GameLayout : public ::testing::Test {
protected:
    // A game some seconds in: the snakes have moved and the live top ten is filled.
    void openGame() {
        s.game = std::make_shared<GameViewController>();
        s.game->setMode(GameModeLimit);
        s.present();
        for (int i = 0; i < 70; ++i) {
            s.steerToCentre();
            s.frame(i % 20 == 0 ? 1000 : 16);
        }
        s.h.advance(0.2);
    }
    // The end panel as the scene asks for it when a game ends, with the longest numbers a
    // good game makes.
    void openEndPanel() {
        openGame();
        NotificationUtils::sendNotification(NOTIFICATION_SHOW_GAME_END,
                                            nlohmann::json{{"length", 99999}, {"kill", 999}});
        ASSERT_TRUE(s.endPanel());
        s.h.advance(0.2);
    }
    void close() {
        s.menu->dismissViewController(false);
        s.h.advance(0.1);
    }

    gametest::GameScreen s;
};

TEST_F(GameLayout, GameWithItsDisplay) {
    layoutcheck::checkScreen(
        "game", *s.h.window, [&] { openGame(); }, [&] { close(); });
}

TEST_F(GameLayout, EndPanel) {
    layoutcheck::checkScreen(
        "game-end", *s.h.window, [&] { openEndPanel(); }, [&] { close(); });
}

TEST_F(GameLayout, SharePlatformSheet) {
    layoutcheck::checkScreen(
        "share-sheet", *s.h.window,
        [&] {
            openEndPanel();
            SharePlatformView::showInView(s.game->view(), {"wxtimeline", "wxsession", "qzone", "qq", "sina"}, nullptr);
            s.h.advance(0.2);
        },
        [&] { close(); });
}

TEST_F(GameLayout, PastePopup) {
    layoutcheck::checkScreen(
        "paste-popup", *s.h.window,
        [&] {
            openEndPanel();
            SharePasteTipView::showInView(s.game->view(), "蛇行记 http://127.0.0.1:47800/share", "去微博分享", nullptr);
            s.h.advance(0.2);
        },
        [&] { close(); });
}

}  // namespace game_layout_test
