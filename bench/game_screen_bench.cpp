// One whole frame of the game screen at 1136 × 640: the scene's step through the app's frame
// callback (the display follows from its notifications), then the screen's view tree (scene,
// heads-up display, steering ring, boost button) drawn with SDL's software renderer on the
// offscreen driver. Goal: under 4 ms at the median.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "game/scene/AudioHelper.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/SdlContext.h"
#include "platform/graphics/SpriteRenderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/render/SpriteRendererView.h"
#include "platform/ui/render/ViewRenderer.h"
#include "screens/game/GameViewController.h"
#include "services/net/OVHTTPClient.h"
#include "tests/support/game/SceneFixture.h"

namespace {

using namespace platform;
using namespace platform::ui;

struct BusyScreen {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<Window> window = std::make_shared<Window>(Size{1136, 640}, 1.0);
    std::shared_ptr<ViewController> menu = std::make_shared<ViewController>();
    std::shared_ptr<GameViewController> game = std::make_shared<GameViewController>();

    // A game a minute in, the player's snake steered by the computer (the seed picks one in
    // which it lives that long).
    explicit BusyScreen(uint64_t seed) {
        Clock::install(clock);
        scenefixture::installSkins(8);
        scenefixture::resetWorld();
        Random::seed(seed);
        GameScene::setScoreReporter([](int64_t, int64_t, int64_t) {});
        AudioHelper::setBackgroundAudioEnabled(false);
        AudioHelper::setGameAudioEnabled(false);
        OVHTTPClient::sharedClient().setBaseUrl("http://127.0.0.1:9/");
        window->makeKeyAndVisible();
        menu->setView(make<View>());
        window->setRootViewController(menu);
        game->setMode(GameModeInfinite);
        menu->presentViewController(game, false);
        game->gameScene()->mySnake()->setUseAI(true);
        for (int i = 0; i < 3600; ++i) frame();
    }
    ~BusyScreen() {
        game.reset();
        menu.reset();
        window.reset();
        GameScene::setScoreReporter(nullptr);
        Clock::install(nullptr);
        scenefixture::resetWorld();
    }
    void frame() {
        clock->advance(1.0 / 60);
        Application::shared().runFrameCallbacks();
    }
};

// SkipWithError keeps the pointer it is given until the run's report.
std::string missingLayout;

// The game of the first seed whose player lives through the first minute, on the offscreen
// driver; nullptr (and the benchmark skipped) when there is none.
std::unique_ptr<BusyScreen> livingScreen(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!graphics::ensureSdlVideo()) {
        state.SkipWithError("SDL video is not available");
        return nullptr;
    }
    // Without its layout the screen has no scene view and no controls: nothing to measure.
    if (std::error_code ec; !std::filesystem::is_regular_file(Resources::layoutPath("GameViewController"), ec)) {
        missingLayout = "the game screen's layout is missing: " + Resources::layoutPath("GameViewController").string();
        state.SkipWithError(missingLayout.c_str());
        return nullptr;
    }
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        auto busy = std::make_unique<BusyScreen>(seed);
        if (!busy->game->skView()) {
            state.SkipWithError("the game screen's layout has no scene view (SpriteRendererView)");
            return nullptr;
        }
        if (busy->game->gameScene() && !busy->game->gameScene()->mySnake()->dead()) return busy;
    }
    state.SkipWithError("the player's snake did not live through the first minute");
    return nullptr;
}

void BM_GameScreenFrame(benchmark::State& state) {
    auto busy = livingScreen(state);
    if (!busy) return;
    BusyScreen& screen = *busy;
    graphics::OffscreenTarget target(1136, 640);
    graphics::ViewRenderer renderer(target.renderer());
    screen.window->layoutTree();
    renderer.render(*screen.window, 1.0);  // the first frame uploads textures and rasterises texts
    for (auto _ : state) {
        screen.frame();
        screen.window->layoutTree();
        renderer.render(*screen.window, 1.0);
    }
    if (const auto* sprites = screen.game->skView()->spriteRenderer()) {
        state.counters["drawn"] = sprites->lastStats().drawn;
        state.counters["calls"] = sprites->lastStats().batches;
    }
    if (const char* dir = std::getenv("COILTREK_SCREENSHOT_DIR")) target.savePng(std::string(dir) + "/game-screen.png");
}
// The same game's scene alone, drawn straight to the target: what the screen adds is the
// difference.
void BM_SameSceneAlone(benchmark::State& state) {
    auto busy = livingScreen(state);
    if (!busy) return;
    graphics::OffscreenTarget target(1136, 640);
    graphics::SpriteRenderer renderer(target.renderer());
    renderer.render(*busy->game->gameScene());
    for (auto _ : state) {
        busy->frame();
        renderer.render(*busy->game->gameScene());
    }
    state.counters["drawn"] = renderer.lastStats().drawn;
}
BENCHMARK(BM_SameSceneAlone)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GameScreenFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
