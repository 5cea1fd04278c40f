#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "game/scene/GameScene.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/SdlContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/SdlAppHost.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/render/SpriteRendererView.h"
#include "tests/support/game/SceneFixture.h"

namespace {

// The game hosted as the app hosts it: a window, a view showing the scene, and the scene's
// frame on the app's 60 Hz frame callback. Under a real display (SDL_VIDEODRIVER=x11 with
// Xvfb) this opens a visible window; here it runs on the offscreen driver.
TEST(GameSceneWindow, SeededGameRunsOnTheFrameCallbackAndDrawsInTheWindow) {
    auto clock = std::make_shared<platform::ManualClock>();

    // Software drawing all the way: no GL driver is loaded (a driver that stays loaded keeps
    // allocations the leak checker would report).
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // unless a display was asked for
    platform::ui::SdlAppHost::Options options;
    options.title = "coiltrek";
    options.size = {1136, 640};
    options.softwareRenderer = true;
    platform::ui::SdlAppHost host(options);
    ASSERT_TRUE(host.open());
    // The game screen makes the scene, gives it its mode and presents it in its view.
    auto scene = scenefixture::startGame(GameModeLimit, clock);

    auto view = std::make_shared<platform::graphics::SpriteRendererView>(platform::Rect{{0, 0}, host.window().size()});
    view->presentScene(scene);
    auto controller = std::make_shared<platform::ui::ViewController>();
    controller->setView(view);
    host.window().setRootViewController(controller);

    int frames = 0;
    auto token = platform::ui::Application::shared().addFrameCallback([&] {
        clock->advanceWallMillis(16);
        scene->runFrame();
        ++frames;
    });
    for (int i = 0; i < 120; ++i) {
        scene->mySnake()->setDestDirection(std::remainder(scene->mySnake()->direction() + 1.0, 2 * M_PI));
        platform::ui::Application::shared().runFrameCallbacks();
        host.draw();
    }
    EXPECT_EQ(frames, 120);
    EXPECT_EQ(scene->countdownMiliSeconds(), 300000 - 119 * 16);

    auto image = platform::graphics::readRendererPixels(host.renderer());
    ASSERT_TRUE(image);
    if (const char* dir = std::getenv("COILTREK_SCREENSHOT_DIR")) {
        platform::graphics::savePng(*image, std::string(dir) + "/window.png");
    }
    const uint8_t* centre = &image->rgba[(size_t(image->height / 2) * image->width + image->width / 2) * 4];
    EXPECT_GT(std::max({centre[0], centre[1], centre[2]}), 110) << "the player's head at the centre";
    const auto* stats = view->spriteRenderer() ? &view->spriteRenderer()->lastStats() : nullptr;
    ASSERT_TRUE(stats);
    EXPECT_GT(stats->drawn, 5);

    token.reset();
    scenefixture::stopGame(*scene);
}

}  // namespace
