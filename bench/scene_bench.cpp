// One whole frame of a game (countdown, camera, ranking tick, world step with removal and
// respawn, actions) at the start of a seeded game and after 18,000 frames (five minutes).
// Each run reports the median and the 99th percentile of the single frames it timed.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/scene/GameScene.h"
#include "tests/support/game/SceneFixture.h"

namespace {

struct Game {
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    GameScenePtr scene;

    Game() {
        GameScene::setRankFrameCounterForTesting(0);
        scene = scenefixture::startGame(GameModeLimit, clock, 8);
        // The computer steers the player too, so that the game runs its whole length.
        scene->mySnake()->setUseAI(true);
    }
    ~Game() { scenefixture::stopGame(*scene); }
    void frame() {
        clock->advanceWallMillis(16);
        scene->runFrame();
    }
};

void timeFrames(benchmark::State& state, Game& game) {
    std::vector<double> micros;
    micros.reserve(4096);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        game.frame();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["snakes"] = double(game.scene->snakes().size());
    state.counters["my_length"] = double(game.scene->mySnake()->length());
    state.counters["player_alive"] = game.scene->mySnake()->dead() ? 0 : 1;
}

void BM_GameFrameAtStart(benchmark::State& state) {
    Game game;
    timeFrames(state, game);
}
// 600 frames: the first ten seconds of a game.
BENCHMARK(BM_GameFrameAtStart)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_GameFrameAfterFiveMinutes(benchmark::State& state) {
    Game game;
    for (int i = 0; i < 18000; ++i) game.frame();
    timeFrames(state, game);
}
BENCHMARK(BM_GameFrameAfterFiveMinutes)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
