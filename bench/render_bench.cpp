// Drawing one frame of a busy game at 1136 × 640 with SDL's software renderer on the offscreen
// driver, beside the anchor: a bare SDL program that draws the same pictures at the same places
// with SDL_RenderCopy (upright) and SDL_RenderCopyEx (turned) on the same renderer, from a draw
// list made once.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <SDL.h>

#include "bench/BareSceneFrame.h"
#include "bench/SideBySide.h"
#include "game/scene/GameScene.h"
#include "platform/graphics/SdlContext.h"
#include "platform/graphics/SpriteRenderer.h"
#include "platform/graphics/TextRasterizer.h"
#include "platform/sprite/Label.h"
#include "platform/sprite/Sprite.h"
#include "tests/support/game/SceneFixture.h"

namespace {

using benchkit::BareFrame;
using platform::graphics::OffscreenTarget;
using platform::graphics::SpriteRenderer;

struct BusyGame {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    GameScenePtr scene;

    // A game a minute in, the camera on the snake with the most segments of others around its
    // head; zoomed out, it shows 2272 × 1280 world units, the most a view can hold.
    explicit BusyGame(bool zoomedOut) {
        scene = scenefixture::startGame(GameModeInfinite, clock, 8);
        scene->mySnake()->setUseAI(true);
        for (int i = 0; i < 3600; ++i) scene->runFrame();

        SnakePtr busiest;
        int most = -1;
        for (const auto& s : scene->snakes()) {
            const auto head = s->bodyNodes().front()->position();
            int around = 0;
            for (const auto& o : scene->snakes()) {
                for (const auto& n : o->bodyNodes()) {
                    const auto p = n->position();
                    around += std::abs(p.x - head.x) < 568 && std::abs(p.y - head.y) < 320;
                }
            }
            if (around > most) most = around, busiest = s;
        }
        if (zoomedOut) busiest->setEatFoodCount(busiest->eatFoodCount() + 5200);
        scene->updateMapScaleAndPositionWithMySnake(busiest);
    }
    ~BusyGame() { scenefixture::stopGame(*scene); }
};

BusyGame& busyGame(bool zoomedOut) {
    static BusyGame normal(false);
    static BusyGame zoomed(true);
    return zoomedOut ? zoomed : normal;
}

bool videoReady(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (platform::graphics::ensureSdlVideo()) return true;
    state.SkipWithError("SDL video is not available");
    return false;
}

void bareSdl(benchmark::State& state, bool zoomedOut) {
    if (!videoReady(state)) return;
    BusyGame& game = busyGame(zoomedOut);
    OffscreenTarget target(1136, 640);
    BareFrame frame(target.renderer(), *game.scene, 1136, 640);
    frame.draw();
    for (auto _ : state) frame.draw();
    if (const char* dir = std::getenv("COILTREK_SCREENSHOT_DIR"))
        target.savePng(std::string(dir) + (zoomedOut ? "/busy-zoomed-bare.png" : "/busy-bare.png"));
    state.counters["drawn"] = double(frame.copies.size());
    state.counters["rotated"] = frame.rotated;
}

void spriteRenderer(benchmark::State& state, bool zoomedOut) {
    if (!videoReady(state)) return;
    BusyGame& game = busyGame(zoomedOut);
    OffscreenTarget target(1136, 640);
    SpriteRenderer renderer(target.renderer());
    renderer.render(*game.scene);  // first frame uploads the textures and rasterises the names
    for (auto _ : state) renderer.render(*game.scene);
    // Set COILTREK_SCREENSHOT_DIR to keep the frame for a look.
    if (const char* dir = std::getenv("COILTREK_SCREENSHOT_DIR"))
        target.savePng(std::string(dir) + (zoomedOut ? "/busy-zoomed.png" : "/busy.png"));
    state.counters["drawn"] = renderer.lastStats().drawn;
    state.counters["culled"] = renderer.lastStats().culled;
    state.counters["calls"] = renderer.lastStats().batches;
}

// The same frame with only the background layer (0) or only the game layer (1) shown.
void BM_DrawOneLayer(benchmark::State& state) {
    if (!videoReady(state)) return;
    BusyGame game(false);
    game.scene->gameLayer()->setHidden(state.range(0) == 0);
    game.scene->bgLayer()->setHidden(state.range(0) == 1);
    OffscreenTarget target(1136, 640);
    SpriteRenderer renderer(target.renderer());
    renderer.render(*game.scene);
    for (auto _ : state) renderer.render(*game.scene);
}

}  // namespace

int main(int argc, char** argv) {
    for (bool zoomedOut : {false, true}) {
        sidebyside::add({zoomedOut ? "DrawBusyGameFrameZoomedOut" : "DrawBusyGameFrame",
                         {{"bare_sdl_RenderCopyEx", [zoomedOut](benchmark::State& s) { bareSdl(s, zoomedOut); }},
                          {"SpriteRenderer", [zoomedOut](benchmark::State& s) { spriteRenderer(s, zoomedOut); }}},
                         7,
                         "",
                         true,
                         [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.2); }});
    }
    benchmark::RegisterBenchmark("BM_DrawOneLayer", BM_DrawOneLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    return sidebyside::run(argc, argv);
}
