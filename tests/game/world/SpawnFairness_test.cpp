#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "game/world/GameMapManager.h"
#include "game/world/MathUtils.h"
#include "game/world/Snake.h"
#include "platform/foundation/Random.h"
#include "tests/support/game/WorldFixture.h"

// Whether a new game gives the player time to act: seeded games set up as the game sets them
// up (20 computer snakes, then the player's, then the food), played frame by frame with no
// input at all, and counted by how soon and against what the player's snake dies.
namespace spawn_fairness_test {

constexpr int kGames = 1000;
constexpr int kFramesPerSecond = 60;
constexpr std::array<int, 4> kSeconds = {1, 2, 3, 5};

enum Cause { kBody, kHead, kBorder, kCauses };
const char* const kCauseNames[kCauses] = {"another snake's body", "another snake's head", "the border"};

struct Outcome {
    int frame = 0;  // the frame the player died in, 0 when it lived through the run
    Cause cause = kBody;
};

Cause causeOfDeath(const Snake& me) {
    if (me.killBySnakeId() < 0) return kBorder;
    const auto killer = GameMapManager::sharedManager().snakeWithId(me.killBySnakeId());
    if (!killer || killer->bodyData().empty()) return kBody;
    // The contact test of the per-head check, against the other snake's head point alone.
    const auto& mine = *me.bodyData().front();
    const auto& theirs = *killer->bodyData().front();
    const double limit = mine.width() / 2 + killer->width() / 2 - 10;
    return MathUtils::distanceWithX1(mine.x(), mine.y(), theirs.x(), theirs.y()) < limit ? kHead : kBody;
}

Outcome playUntouched(uint64_t seed, int frames) {
    GameMapManager::sharedManager().clear();
    platform::Random::seed(seed);
    auto world = worldtest::makeGameWorld();
    for (int frame = 1; frame <= frames; ++frame) {
        worldtest::stepWorld(world);
        if (world.mySnake->dead()) return {frame, causeOfDeath(*world.mySnake)};
        worldtest::removeDeadSnakes(world);
    }
    return {};
}

TEST(SpawnFairness, AnUntouchedPlayerLivesThroughItsFirstSeconds) {
    worldtest::installSkins(5);
    worldtest::loginUser("fair", "me", {1});
    const int frames = kSeconds.back() * kFramesPerSecond;
    // lost[s][c]: games lost within kSeconds[s] seconds against cause c.
    int lost[kSeconds.size()][kCauses] = {};
    for (uint64_t seed = 1; seed <= kGames; ++seed) {
        const Outcome o = playUntouched(seed, frames);
        if (o.frame == 0) continue;
        for (size_t s = 0; s < kSeconds.size(); ++s)
            if (o.frame <= kSeconds[s] * kFramesPerSecond) ++lost[s][o.cause];
    }
    int total[kSeconds.size()] = {};
    std::string table = "games lost by an untouched player, of " + std::to_string(kGames) + " seeded set-ups\n";
    table += "dies within | share   | " + std::string(kCauseNames[kBody]) + " | " + kCauseNames[kHead] + " | " +
             kCauseNames[kBorder] + "\n";
    for (size_t s = 0; s < kSeconds.size(); ++s) {
        for (int c = 0; c < kCauses; ++c) total[s] += lost[s][c];
        char row[160];
        std::snprintf(row, sizeof row, "%d s         | %5.1f %% | %20d | %20d | %10d\n", kSeconds[s],
                      100.0 * total[s] / kGames, lost[s][kBody], lost[s][kHead], lost[s][kBorder]);
        table += row;
    }
    std::printf("%s", table.c_str());
    EXPECT_EQ(total[0], 0) << table;
    EXPECT_LE(total[1] * 100, kGames * 1) << table;
    EXPECT_LE(total[2] * 100, kGames * 5) << table;
}

}  // namespace spawn_fairness_test
