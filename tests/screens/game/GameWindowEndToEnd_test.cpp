// A whole time-limited game through the real window host: SDL mouse and keyboard events go
// through the SDL queue to the host, which turns them into touches and presses. The game's
// wall clock is moved a second per frame once the controls have been tried, so the five
// minutes pass in a few hundred frames. Screenshots go to <build>/ui-shots/.
// Under a display (SDL_VIDEODRIVER=x11 with Xvfb) the window is a real one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/scene/AudioHelper.h"
#include "game/world/GameMapManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/SdlContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/SdlAppHost.h"
#include "platform/ui/ViewController.h"
#include "screens/game/GameEndView.h"
#include "screens/game/GameViewController.h"
#include "services/net/OVHTTPClient.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/game/SceneFixture.h"

using namespace platform;
using namespace platform::ui;

namespace {

using K = HostEvent::Kind;

// Each goes through SDL's event queue to the host, as the desktop's own events do.
void push(K kind, Point p = {}, Press press = Press::Escape) {
    HostEvent e;
    e.kind = kind;
    e.x = p.x;
    e.y = p.y;
    e.press = press;
    ASSERT_TRUE(SdlAppHost::pushSyntheticEvent(e));
}
void mouseButton(bool down, bool left, Point p) {
    if (left)
        push(down ? K::MouseDown : K::MouseUp, p);
    else
        push(down ? K::PressDown : K::PressUp, p, Press::SecondaryButton);
}
void mouseMove(Point p) {
    push(K::MouseMove, p);
}
void spaceBar(bool down) {
    push(down ? K::PressDown : K::PressUp, {}, Press::Space);
}

struct EndToEnd {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<SdlAppHost> host;
    std::shared_ptr<ViewController> menu = std::make_shared<ViewController>();
    std::shared_ptr<GameViewController> game = std::make_shared<GameViewController>();

    EndToEnd() {
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        Clock::install(clock);
        scenefixture::installSkins(4);
        scenefixture::resetWorld();
        Random::seed(7);
        GameScene::setScoreReporter([](int64_t, int64_t, int64_t) {});
        AudioHelper::setBackgroundAudioEnabled(false);
        AudioHelper::setGameAudioEnabled(false);
        OVHTTPClient::sharedClient().setBaseUrl("http://127.0.0.1:9/");
        SdlAppHost::Options options;
        options.softwareRenderer = true;
        host = std::make_unique<SdlAppHost>(options);
    }
    ~EndToEnd() {
        game.reset();
        menu.reset();
        host.reset();
        GameScene::setScoreReporter(nullptr);
        Clock::install(nullptr);
        scenefixture::resetWorld();
    }
    // One frame of the app: the queued SDL events through the host, then the 60 Hz tick and a draw.
    // The host reads the queued SDL events; the test alone decides how many frames run (the
    // host's own loop would add the ticks that real time made due).
    void frame(int64_t wallMillis = 16, bool draw = true) {
        host->handlePendingEvents();
        RunLoop::main().runPending();
        clock->advance(1.0 / 60);
        clock->advanceWallMillis(wallMillis - 16);
        Application::shared().runFrameCallbacks();
        if (draw) host->draw();
    }
    std::shared_ptr<GameEndView> endPanel() const {
        for (auto& v : game->view()->subviews())
            if (auto p = std::dynamic_pointer_cast<GameEndView>(v)) return p;
        return nullptr;
    }
    Point centreOf(const ViewPtr& v) const {
        Rect r = v->convertRectToView(v->bounds(), nullptr);
        return {r.midX(), r.midY()};
    }
    double headingToCentre() const {
        const Point head = game->gameScene()->mySnake()->bodyNodes().front()->position();
        return std::atan2(2048 - head.y, 2048 - head.x);
    }
    void aimAtCentre() { game->gameScene()->mySnake()->setDestDirection(headingToCentre()); }
    // Holds the mouse on the ring so that the snake heads for the middle of the world.
    void steerToCentre(Point ring) {
        const auto& scene = game->gameScene();
        if (!scene || !scene->mySnake() || scene->mySnake()->bodyNodes().empty()) return;
        const double a = headingToCentre();
        mouseMove({ring.x + 30 * std::cos(a), ring.y - 30 * std::sin(a)});
    }
    // Plays on a second of wall time per frame until the end panel shows.
    std::shared_ptr<GameEndView> playToTheEnd(Point ring) {
        mouseButton(true, true, ring);
        for (int i = 0; i < 420; ++i) {
            steerToCentre(ring);
            frame(1000, i % 20 == 0);  // drawn now and then: the minutes pass quickly
            if (auto panel = endPanel()) {
                mouseButton(false, true, ring);
                for (int j = 0; j < 12; ++j) frame();  // the pop-in
                return panel;
            }
        }
        return nullptr;
    }
    void click(Point p) {
        mouseButton(true, true, p);
        mouseButton(false, true, p);
        frame();
    }
    void screenshot(const char* name) {
        auto image = graphics::readRendererPixels(host->renderer());
        ASSERT_TRUE(image);
        graphics::savePng(*image, testenv::binaryDir() / "ui-shots" / name);
    }
};

}  // namespace

TEST(GameWindowEndToEnd, AWholeTimeLimitedGameWithMouseAndKeyboard) {
    EndToEnd t;
    ASSERT_TRUE(t.host->open());
    t.menu->setView(make<View>());
    t.host->window().setRootViewController(t.menu);
    t.game->setMode(GameModeLimit);
    ASSERT_TRUE(t.menu->presentViewController(t.game, true));
    for (int i = 0; i < 30; ++i) {  // the cross-dissolve, which takes no input: the snake is aimed directly
        t.aimAtCentre();
        t.frame();
    }
    ASSERT_EQ(t.host->window().topViewController(), t.game);

    // Steering: a left-button drag on the ring turns the knob and the snake's wanted heading.
    const Point ring = t.centreOf(t.game->dirOut());
    auto snake = t.game->gameScene()->mySnake();
    t.game->gameScene()->mySnake()->setEatFoodCount(10);  // able to boost
    mouseButton(true, true, ring);
    mouseMove({ring.x, ring.y - 40});
    t.frame();
    EXPECT_NEAR(snake->destDirection(), M_PI / 2, 1e-9) << "up on screen is up in the world";
    EXPECT_NEAR(t.game->dirInYConstraint()->constant(), -30, 1e-9) << "the knob at its reach";

    // Boost while steering: the space bar, then the right mouse button.
    spaceBar(true);
    t.frame();
    EXPECT_TRUE(snake->speedUp());
    spaceBar(false);
    t.frame();
    EXPECT_FALSE(snake->speedUp());
    mouseButton(true, false, ring);
    t.frame();
    EXPECT_TRUE(snake->speedUp());
    mouseButton(false, false, ring);
    t.frame();
    EXPECT_FALSE(snake->speedUp());
    mouseButton(false, true, {ring.x, ring.y - 40});
    t.frame();
    EXPECT_EQ(t.game->dirInYConstraint()->constant(), 0) << "the knob re-centres on release";

    // The display follows the game.
    const std::string time0 = t.game->timeLabel()->text();
    for (int i = 0; i < 40; ++i) {
        t.aimAtCentre();
        t.frame(i % 10 == 0 ? 1000 : 16);
    }
    EXPECT_NE(t.game->timeLabel()->text(), time0);
    EXPECT_NE(t.game->rankNameLabelArr()[0]->text(), "");
    t.screenshot("e2e-playing.png");

    auto panel = t.playToTheEnd(ring);
    ASSERT_TRUE(panel);
    EXPECT_EQ(t.game->timeLabel()->text(), "00:00") << "the time ran out";
    t.screenshot("e2e-end.png");

    // Again: the same scene starts a new game.
    auto scene = t.game->gameScene();
    t.click(t.centreOf(panel->againBtn()));
    EXPECT_FALSE(t.endPanel());
    EXPECT_EQ(t.game->gameScene(), scene);
    EXPECT_FALSE(scene->gameEnd());

    panel = t.playToTheEnd(ring);
    ASSERT_TRUE(panel);
    // Back: the screen closes and lets go of the game.
    std::weak_ptr<GameScene> weakScene = scene;
    scene.reset();
    t.click(t.centreOf(panel->backBtn()));
    for (int i = 0; i < 30; ++i) t.frame();
    EXPECT_TRUE(t.game->isClosed());
    EXPECT_EQ(t.host->window().topViewController(), t.menu);
    EXPECT_TRUE(weakScene.expired());
    EXPECT_EQ(GameMapManager::sharedManager().snakeCount(), 0u);
}
