/*
 * Runs the whole game world from one seed for a set number of frames and folds its final state
 * into one 64-bit hash, so that two runs, or a run and a pinned value, can be compared bit for
 * bit. runSeeded first resets the shared map manager, the snake id counter, the skins and the
 * random source, since each carries state from one run to the next. Each frame it steps the world,
 * counts deaths and removes dead snakes. The second test checks that the map's grid holds each
 * live trail point exactly once in every cell its square covers, and holds nothing else.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "game/world/GameMapManager.h"
#include "game/world/Snake.h"
#include "platform/foundation/Random.h"
#include "tests/support/game/WorldFixture.h"

namespace {

// Takes each 64-bit value one byte at a time, low byte first: the byte is xored into the state,
// then the state is multiplied by a fixed constant. The order of the add calls is part of the
// result.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    }
    // A double goes in by its bit pattern, so even a last-bit difference in a position changes the
    // hash.
    void add(double v) { add(std::bit_cast<uint64_t>(v)); }
    void add(int64_t v) { add(static_cast<uint64_t>(v)); }
};

struct RunResult {
    uint64_t hash;
    int deaths;
    int64_t kills;
    size_t longest;
};

RunResult runSeeded(uint64_t seed, int frames) {
    GameMapManager::sharedManager().clear();
    // Snake ids are hashed below, so both runs must number their snakes from the same start.
    Snake::resetSnakeIdForTesting();
    worldtest::installSkins(5);
    platform::Random::seed(seed);
    auto world = worldtest::makeGameWorld();
    // Steered by the computer, as after a time-up, so that the player lives a while.
    world.mySnake->setUseAI(true);
    int deaths = 0;
    for (int frame = 0; frame < frames; ++frame) {
        worldtest::stepWorld(world);
        // Counted before removeDeadSnakes takes them out of world.snakes, so a snake counts once,
        // in the frame it died.
        for (const auto& s : world.snakes) deaths += s->dead();
        worldtest::removeDeadSnakes(world);
    }
    Hasher h;
    int64_t kills = 0;
    size_t longest = 0;
    for (const auto& s : world.snakes) {
        h.add(s->snakeId());
        h.add(s->kill());
        h.add(s->eatFoodCount());
        h.add(s->direction());
        h.add(static_cast<int64_t>(s->bodyNodes().size()));
        for (const auto& q : s->bodyData()) {
            h.add(q->x());
            h.add(q->y());
            h.add(q->width());
            h.add(q->frameIndex());
        }
        for (const auto& segment : s->bodyNodes()) {
            h.add(segment->zRotation());
            h.add(segment->xScale());
        }
        h.add(s->headNode()->zRotation());
        kills += s->kill();
        longest = std::max(longest, s->bodyNodes().size());
    }
    h.add(GameMapManager::sharedManager().foodCount());
    h.add(static_cast<int64_t>(world.layer->children().size()));
    return {h.h, deaths, kills, longest};
}

}  // namespace

TEST(WorldRun, ASeededRunEndsInTheSameWorldBitForBit) {
    const RunResult a = runSeeded(20261214, 3000);
    const RunResult b = runSeeded(20261214, 3000);
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_GT(a.deaths, 0);  // the run exercises deaths, wreck and respawn
    EXPECT_GT(a.longest, 5u);
    // A recorded value: any change to spawning, movement or the order of hashing moves it. The
    // message gives this run's hash and counts.
    EXPECT_EQ(a.hash, 0xfa9073032a6b21b2ull)
        << std::hex << a.hash << std::dec << " deaths " << a.deaths << " kills " << a.kills << " longest " << a.longest;
    EXPECT_NE(runSeeded(7, 300).hash, runSeeded(8, 300).hash);
}

TEST(WorldRun, EveryLiveTrailPointStaysRegisteredInExactlyItsCells) {
    worldtest::installSkins(5);
    platform::Random::seed(99);
    auto world = worldtest::makeGameWorld();
    for (int frame = 0; frame < 600; ++frame) {
        worldtest::stepWorld(world);
        worldtest::removeDeadSnakes(world);
    }
    auto& grid = GameMapManager::sharedManager();
    // The count must be 21: the live snakes, plus the player if it has died.
    ASSERT_EQ(world.snakes.size() + (world.mySnake->dead() ? 1 : 0), 21u);
    size_t registered = 0, expected = 0;
    for (int64_t i = 0; i < GameMapManager::kCellCount; ++i)
        if (const auto* cell = grid.snakeNodeCell(i))
            for (const auto& bucket : *cell) registered += bucket.size();
    for (const auto& s : world.snakes) {
        // Trail points to nodes: for example, 6 segment nodes give 5 * 6 - 4 = 26 points.
        EXPECT_EQ(s->bodyData().size(), 5 * s->bodyNodes().size() - 4);
        for (const auto& q : s->bodyData()) {
            const double h = q->width() / 2;
            for (int64_t cell :
                 grid.indexesForRect(platform::makeRect(q->x() - h, q->y() - h, q->width(), q->width()), 0)) {
                // Within a cell, points are bucketed by their frameIndex.
                const auto& bucket = (*grid.snakeNodeCell(cell))[q->frameIndex()];
                ASSERT_EQ(std::count(bucket.begin(), bucket.end(), q), 1);
                ++expected;
            }
        }
    }
    // registered counts every entry in every cell, and expected counts each live point once per
    // cell it covers. Equal counts mean no cell holds a point of a removed snake.
    EXPECT_EQ(registered, expected);  // nothing of the dead snakes is left behind
}
