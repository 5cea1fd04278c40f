#pragma once
// The game screen presented over a menu stand-in, on the manual clock, with a seeded world,
// a silent score report and the frame tick driven by hand.
#include <cmath>
#include <memory>

#include "game/scene/AudioHelper.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "screens/game/GameEndView.h"
#include "screens/game/GameViewController.h"
#include "services/net/OVHTTPClient.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "tests/support/game/SceneFixture.h"
#include "tests/support/platform/UiTestHarness.h"

namespace gametest {

struct GameScreen {
    uitest::Harness h;
    std::shared_ptr<platform::ui::ViewController> menu = std::make_shared<platform::ui::ViewController>();
    std::shared_ptr<GameViewController> game = std::make_shared<GameViewController>();

    explicit GameScreen(int64_t mode = GameModeLimit, bool music = false) {
        scenefixture::installSkins(4);
        scenefixture::resetWorld();
        platform::Random::seed(20261214);
        GameScene::setScoreReporter([](int64_t, int64_t, int64_t) {});
        AudioHelper::setBackgroundAudioEnabled(music);
        AudioHelper::setGameAudioEnabled(false);
        // Today's best is asked for at load: a port where nothing listens answers at once.
        OVHTTPClient::sharedClient().setBaseUrl("http://127.0.0.1:9/");
        menu->setView(platform::ui::make<platform::ui::View>());
        h.window->setRootViewController(menu);
        game->setMode(mode);
    }
    ~GameScreen() {
        h.advance(1.0);  // transitions and pop-ins still running finish and let go of the screens
        game.reset();
        menu.reset();
        h.window.reset();
        GameScene::setScoreReporter(nullptr);
        scenefixture::resetWorld();
    }

    void present() {
        menu->presentViewController(game, false);
        h.window->layoutTree();
    }
    // One tick of the app's 60 Hz frame callbacks, with the wall clock moved on.
    void frame(int64_t wallMillis = 16) {
        h.clock->advanceWallMillis(wallMillis);
        platform::ui::Application::shared().runFrameCallbacks();
    }
    // Keeps the player's snake alive: heads for the middle of the world.
    void steerToCentre() {
        const auto& scene = game->gameScene();
        if (!scene || !scene->mySnake() || scene->mySnake()->bodyNodes().empty()) return;
        const platform::Point head = scene->mySnake()->bodyNodes().front()->position();
        scene->mySnake()->setDestDirection(std::atan2(2048 - head.y, 2048 - head.x));
    }
    // Runs a time-limited game to its end panel: a second of wall time every frame.
    std::shared_ptr<GameEndView> playToTheEnd(int maxFrames = 400) {
        for (int i = 0; i < maxFrames; ++i) {
            frame(1000);
            if (auto panel = endPanel()) return panel;
        }
        return nullptr;
    }
    std::shared_ptr<GameEndView> endPanel() const {
        if (!game->isViewLoaded()) return nullptr;
        for (auto& v : game->view()->subviews())
            if (auto p = std::dynamic_pointer_cast<GameEndView>(v)) return p;
        return nullptr;
    }
    void press(const std::shared_ptr<platform::ui::View>& view) {
        h.window->layoutTree();
        platform::Rect r = view->convertRectToView(view->bounds(), nullptr);
        h.tap({r.midX(), r.midY()});
    }
    platform::Point ringCentre() {
        h.window->layoutTree();
        auto ring = game->dirOut();
        platform::Rect r = ring->convertRectToView(ring->bounds(), nullptr);
        return {r.midX(), r.midY()};
    }
};

}  // namespace gametest
