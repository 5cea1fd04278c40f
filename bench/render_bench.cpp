// Drawing one frame of a busy game at 1136 × 640 with SDL's software renderer on the offscreen
// driver, beside the anchor: a bare SDL program that draws the same pictures at the same places
// with SDL_RenderCopy (upright) and SDL_RenderCopyEx (turned) on the same renderer, from a draw
// list made once.
//
// Each of several seeded games is drawn as a busy frame and zoomed out; the scenes differ in how
// many snakes, names and items show and at what angles. Before measuring, each frame is drawn once
// both ways and the pictures compared pixel for pixel. Prints "worst ratio: <r>" (the largest
// ratio to the anchor over the scenes) and "pixels differing: <n>" (summed over the scenes).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "bench/BareSceneFrame.h"
#include "bench/SideBySide.h"
#include "game/scene/GameScene.h"
#include "platform/graphics/ImageCodec.h"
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

constexpr int kWidth = 1136, kHeight = 640;
// The game's own seed, then a few more.
constexpr uint64_t kSeeds[] = {20261214, 1, 2, 3, 4};

struct BusyGame {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    GameScenePtr scene;

    // A game a minute in, the camera on the snake with the most segments of others around its
    // head; zoomed out, it shows 2272 × 1280 world units, the most a view can hold.
    BusyGame(uint64_t seed, bool zoomedOut) {
        scene = scenefixture::startGame(GameModeInfinite, clock, 8, seed);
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

// One game at a time (the world grid is shared): the scenes are measured one after another.
// The last one goes before the program's own statics (the skins, the world) do.
std::unique_ptr<BusyGame>& currentGame() {
    static std::unique_ptr<BusyGame> game;
    return game;
}
BusyGame& busyGame(uint64_t seed, bool zoomedOut) {
    static uint64_t shownSeed = 0;
    static bool shownZoomedOut = false;
    auto& game = currentGame();
    if (!game || shownSeed != seed || shownZoomedOut != zoomedOut) {
        game.reset();
        game = std::make_unique<BusyGame>(seed, zoomedOut);
        shownSeed = seed, shownZoomedOut = zoomedOut;
    }
    return *game;
}

bool videoReady(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (platform::graphics::ensureSdlVideo()) return true;
    state.SkipWithError("SDL video is not available");
    return false;
}

std::string sceneName(uint64_t seed, bool zoomedOut) {
    return std::string(zoomedOut ? "DrawBusyGameFrameZoomedOut" : "DrawBusyGameFrame") +
           "/seed:" + std::to_string(seed);
}

// Both frames drawn once, compared pixel for pixel.
struct PixelCheck {
    std::string scene;
    long differing = -1;  // -1: not drawn
    int largest = 0;      // the largest difference of one channel
};
std::vector<PixelCheck>& pixelChecks() {
    static std::vector<PixelCheck> all;
    return all;
}

void comparePixels(uint64_t seed, bool zoomedOut) {
    const std::string name = sceneName(seed, zoomedOut);
    for (const auto& c : pixelChecks())
        if (c.scene == name) return;
    BusyGame& game = busyGame(seed, zoomedOut);
    OffscreenTarget bareTarget(kWidth, kHeight), ourTarget(kWidth, kHeight);
    BareFrame frame(bareTarget.renderer(), *game.scene, kWidth, kHeight);
    frame.draw();
    SpriteRenderer renderer(ourTarget.renderer());
    renderer.render(*game.scene);
    renderer.render(*game.scene);  // as measured: what the first frame made is reused
    const auto bare = bareTarget.readPixels(), ours = ourTarget.readPixels();
    PixelCheck check{name, 0, 0};
    if (!bare || !ours || bare->rgba.size() != ours->rgba.size()) {
        check.differing = long(kWidth) * kHeight;
    } else {
        for (size_t i = 0; i < bare->rgba.size(); i += 4) {
            int d = 0;
            for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(int(bare->rgba[i + k]) - int(ours->rgba[i + k])));
            check.differing += d > 0;
            check.largest = std::max(check.largest, d);
        }
    }
    // With COILTREK_SCREENSHOT_DIR set, the differing pixels are kept there in white.
    if (const char* dir = std::getenv("COILTREK_SCREENSHOT_DIR"); dir && check.differing > 0 && bare && ours) {
        platform::graphics::Image diff = *ours;
        for (size_t i = 0; i < diff.rgba.size(); i += 4) {
            const bool same = std::equal(&bare->rgba[i], &bare->rgba[i] + 4, &ours->rgba[i]);
            for (int k = 0; k < 3; ++k) diff.rgba[i + k] = same ? diff.rgba[i + k] / 4 : 255;
            diff.rgba[i + 3] = 255;
        }
        platform::graphics::savePng(
            diff, std::string(dir) + "/busy-" + std::to_string(seed) + (zoomedOut ? "-zoomed" : "") + "-differing.png");
    }
    pixelChecks().push_back(check);
}

void bareSdl(benchmark::State& state, uint64_t seed, bool zoomedOut) {
    if (!videoReady(state)) return;
    comparePixels(seed, zoomedOut);
    BusyGame& game = busyGame(seed, zoomedOut);
    OffscreenTarget target(kWidth, kHeight);
    BareFrame frame(target.renderer(), *game.scene, kWidth, kHeight);
    frame.draw();
    for (auto _ : state) frame.draw();
    if (const char* dir = std::getenv("COILTREK_SCREENSHOT_DIR"))
        target.savePng(std::string(dir) + "/busy-" + std::to_string(seed) + (zoomedOut ? "-zoomed" : "") + "-bare.png");
    state.counters["drawn"] = double(frame.copies.size());
    state.counters["rotated"] = frame.rotated;
}

void spriteRenderer(benchmark::State& state, uint64_t seed, bool zoomedOut) {
    if (!videoReady(state)) return;
    comparePixels(seed, zoomedOut);
    BusyGame& game = busyGame(seed, zoomedOut);
    OffscreenTarget target(kWidth, kHeight);
    SpriteRenderer renderer(target.renderer());
    renderer.render(*game.scene);  // first frame uploads the textures and rasterises the names
    for (auto _ : state) renderer.render(*game.scene);
    // Set COILTREK_SCREENSHOT_DIR to keep the frame for a look.
    if (const char* dir = std::getenv("COILTREK_SCREENSHOT_DIR"))
        target.savePng(std::string(dir) + "/busy-" + std::to_string(seed) + (zoomedOut ? "-zoomed" : "") + ".png");
    state.counters["drawn"] = renderer.lastStats().drawn;
    state.counters["culled"] = renderer.lastStats().culled;
    state.counters["calls"] = renderer.lastStats().batches;
}

// The game's own scene with only the background layer (0) or only the game layer (1) shown.
void BM_DrawOneLayer(benchmark::State& state) {
    if (!videoReady(state)) return;
    BusyGame game(kSeeds[0], false);
    game.scene->gameLayer()->setHidden(state.range(0) == 0);
    game.scene->bgLayer()->setHidden(state.range(0) == 1);
    OffscreenTarget target(kWidth, kHeight);
    SpriteRenderer renderer(target.renderer());
    renderer.render(*game.scene);
    for (auto _ : state) renderer.render(*game.scene);
}

}  // namespace

int main(int argc, char** argv) {
    for (bool zoomedOut : {false, true}) {
        for (uint64_t seed : kSeeds) {
            sidebyside::add(
                {sceneName(seed, zoomedOut),
                 {{"bare_sdl_RenderCopyEx", [=](benchmark::State& s) { bareSdl(s, seed, zoomedOut); }},
                  {"SpriteRenderer", [=](benchmark::State& s) { spriteRenderer(s, seed, zoomedOut); }}},
                 5,
                 "",
                 true,
                 [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.2); }});
        }
    }
    benchmark::RegisterBenchmark("BM_DrawOneLayer", BM_DrawOneLayer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    const int status = sidebyside::run(argc, argv);
    currentGame().reset();

    double worst = 0;
    std::string worstScene;
    for (bool zoomedOut : {false, true}) {
        for (uint64_t seed : kSeeds) {
            const std::string name = sceneName(seed, zoomedOut);
            const double anchor = sidebyside::medianOf(name + "/bare_sdl_RenderCopyEx");
            const double ours = sidebyside::medianOf(name + "/SpriteRenderer");
            if (anchor > 0 && ours > 0 && ours / anchor > worst) worst = ours / anchor, worstScene = name;
        }
    }
    long differing = 0;
    std::printf("\nPixels of our frame against the anchor's:\n");
    for (const auto& c : pixelChecks()) {
        std::printf("  %-52s %8ld differ (largest %d)\n", c.scene.c_str(), c.differing, c.largest);
        differing += c.differing;
    }
    if (worst > 0) std::printf("worst ratio: %.2f (%s)\n", worst, worstScene.c_str());
    std::printf("pixels differing: %ld\n", differing);
    return status;
}
