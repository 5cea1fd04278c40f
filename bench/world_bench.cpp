// One world step (every snake moves, then every head is checked) on the world as a game
// starts and on a stress world of 21 snakes of 1000 segments at full width. Each step is
// timed on its own; removal of dead snakes and rebuilding the world happen outside the
// timed part. Heap allocations inside the timed part are counted through a replaced
// global operator new, and reported for the steps in which nothing grew, shrank, ate or died.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <vector>

#include "game/world/GameMapManager.h"
#include "game/world/NodeSprite.h"
#include "game/world/Snake.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "platform/sprite/Texture.h"
#include "services/config/ConfigHelper.h"
#include "tests/support/game/GameWorldSetup.h"

namespace {
size_t g_allocations = 0;
}

// The replaced operators pair malloc with free themselves; GCC cannot see that through
// inlining and warns about a mismatch that is not there.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void* operator new(std::size_t n, std::align_val_t a) {
    ++g_allocations;
    if (void* p = std::aligned_alloc(static_cast<size_t>(a),
                                     (n + static_cast<size_t>(a) - 1) & ~(static_cast<size_t>(a) - 1)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    return operator new(n, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

using worldtest::World;

void resetGrid() {
    GameMapManager::sharedManager().clear();
}

// As a game starts: 20 computer snakes, the player's last, then 512 food items.
World startWorld(uint64_t seed) {
    resetGrid();
    platform::Random::seed(seed);
    return worldtest::makeGameWorld();
}

// 21 snakes of 1000 segments, each coiled in a serpentine of its own 780-unit square, so
// that they run over their own bodies for a while before meeting anyone.
World stressWorld(uint64_t seed) {
    resetGrid();
    platform::Random::seed(seed);
    World w;
    w.layer = platform::sprite::Node::create();
    auto& grid = GameMapManager::sharedManager();
    for (int i = 0; i < 21; ++i) {
        auto s = Snake::randomSnakeInGameLayer(w.layer, i == 20, 5, false, {0, 0});
        // Grow to 1000 segments, then lay the trail again.
        s->setEatFoodCountForIncreaseNode(0);
        while (s->bodyNodes().size() < 1000) {
            s->setEatFoodCount(0);
            s->setEatFoodCountForIncreaseNode(0);
            s->eat(NodeSpriteTypeFood);
        }
        s->setEatFoodCount(0);
        s->setEatFoodCountForIncreaseNode(6 + 6 * 4);
        resetGrid();  // growth registered points on the way; they are laid again below
        const double ox = 190 + 780 * (i % 5), oy = 190 + 780 * (i / 5);
        const auto& trail = s->bodyData();
        // Head at the top-right end; the body snakes back and forth in rows 10 apart.
        const int perRow = 120;  // 600 units
        for (size_t k = 0; k < trail.size(); ++k) {
            const size_t row = k / perRow, col = k % perRow;
            const double x =
                (row % 2 == 0) ? ox + 600 - 5.0 * static_cast<double>(col) : ox + 5.0 * static_cast<double>(col);
            trail[k]->setX(x);
            trail[k]->setY(oy + 420 - 10.0 * static_cast<double>(row));
            trail[k]->setWidth(s->width());
        }
        s->refreshTrailBearings();
        s->setDirection(std::numbers::pi);  // back over its own first row
        s->setDestDirection(std::numbers::pi);
        s->setUseAI(true);
        w.snakes.push_back(s);
    }
    for (const auto& s : w.snakes) grid.addSnake(s);
    w.mySnake = w.snakes.back();
    for (int i = 0; i < 512; ++i) NodeSprite::randomFoodInGameLayer(w.layer);
    return w;
}

struct Snapshot {
    std::vector<size_t> segments;
    std::vector<int64_t> food;
    int64_t items = 0;
};

void snapshot(const World& w, Snapshot& s) {
    s.segments.resize(w.snakes.size());
    s.food.resize(w.snakes.size());
    for (size_t i = 0; i < w.snakes.size(); ++i) {
        s.segments[i] = w.snakes[i]->bodyNodes().size();
        s.food[i] = w.snakes[i]->eatFoodCount();
    }
    s.items = GameMapManager::sharedManager().foodCount();
}

bool quiet(const World& w, const Snapshot& s) {
    if (s.items != GameMapManager::sharedManager().foodCount()) return false;
    for (size_t i = 0; i < w.snakes.size(); ++i) {
        const auto& snake = *w.snakes[i];
        if (snake.dead() || snake.bodyNodes().size() != s.segments[i] || snake.eatFoodCount() != s.food[i])
            return false;
    }
    return true;
}

template <typename Make>
void runSteps(benchmark::State& state, Make make, int stepsPerWorld, bool rebuildOnDeath) {
    platform::Log::setSink([](platform::LogLevel, const std::string&) {});
    worldtest::installSkins(5);
    uint64_t seed = 1;
    World world = make(seed);
    Snapshot before;
    int stepsInWorld = 0;
    std::vector<double> times;
    times.reserve(static_cast<size_t>(state.max_iterations));
    size_t steps = 0, quietSteps = 0, quietAllocs = 0, quietWithAlloc = 0, allAllocs = 0, rebuilds = 0;
    for (auto _ : state) {
        snapshot(world, before);
        const size_t allocStart = g_allocations;
        const auto t0 = std::chrono::steady_clock::now();
        worldtest::stepWorld(world);
        const auto t1 = std::chrono::steady_clock::now();
        const size_t allocs = g_allocations - allocStart;
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        ++steps;
        allAllocs += allocs;
        if (quiet(world, before)) {
            ++quietSteps;
            quietAllocs += allocs;
            quietWithAlloc += allocs > 0;
        }
        bool died = false;
        for (const auto& s : world.snakes) died |= s->dead();
        if (++stepsInWorld >= stepsPerWorld || (rebuildOnDeath && died)) {
            world = make(++seed);
            stepsInWorld = 0;
            ++rebuilds;
        } else if (died) {
            worldtest::removeDeadSnakes(world);
        }
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_us"] = times[times.size() / 2] * 1e6;
        state.counters["p90_us"] = times[times.size() * 9 / 10] * 1e6;
        state.counters["max_us"] = times.back() * 1e6;
    }
    state.counters["allocs_per_step"] = static_cast<double>(allAllocs) / static_cast<double>(steps);
    state.counters["quiet_steps"] = static_cast<double>(quietSteps);
    state.counters["quiet_steps_with_alloc"] = static_cast<double>(quietWithAlloc);
    state.counters["allocs_in_quiet_steps"] = static_cast<double>(quietAllocs);
    state.counters["worlds"] = static_cast<double>(rebuilds + 1);
    platform::Log::setSink({});
}

void BM_StartWorldStep(benchmark::State& state) {
    runSteps(state, startWorld, 600, false);
}
void BM_StressWorldStep(benchmark::State& state) {
    runSteps(state, stressWorld, 100, true);
}

}  // namespace

BENCHMARK(BM_StartWorldStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(6000)->Repetitions(3);
BENCHMARK(BM_StressWorldStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(3);

BENCHMARK_MAIN();
