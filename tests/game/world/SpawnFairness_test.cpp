#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <numbers>
#include <string>

#include "game/world/GameMapManager.h"
#include "game/world/MathUtils.h"
#include "game/world/Snake.h"
#include "platform/foundation/Random.h"
#include "tests/support/game/WorldFixture.h"

// Whether a new game gives the player time to act: seeded games set up as the game sets them
// up (20 computer snakes, then the player's, then the food), played frame by frame with no
// input at all, or with the player turning at a constant rate from the first frame (a new player
// circling), and counted by how soon and against what the player's snake dies.
namespace spawn_fairness_test {

constexpr int kGames = 1000;
constexpr int kFramesPerSecond = 60;
constexpr std::array<int, 4> kSeconds = {1, 2, 3, 5};
// A turning player is followed for its first 3 s: what it meets later is its own doing.
constexpr int kTurningSeconds = 3;

enum Cause { kBody, kHead, kBorder, kCauses };

struct Policy {
    const char* name;        // the turn in degrees a frame, and which way
    double degreesPerFrame;  // 0: no input at all
};
constexpr Policy kPolicies[] = {
    {"none", 0},     {"0.55 left", 0.55}, {"0.55 right", -0.55}, {"2 left", 2},
    {"2 right", -2}, {"5 left", 5},       {"5 right", -5},
};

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

// The game screen's steering ring held at a constant turn: each frame the player asks for its
// heading turned by the given angle.
void steer(Snake& me, double turn) {
    double dest = me.direction() + turn;
    if (dest > std::numbers::pi) dest -= 2 * std::numbers::pi;
    if (dest < -std::numbers::pi) dest += 2 * std::numbers::pi;
    me.setDestDirection(dest);
}

Outcome play(uint64_t seed, const Policy& policy, int frames) {
    GameMapManager::sharedManager().clear();
    platform::Random::seed(seed);
    auto world = worldtest::makeGameWorld();
    const double turn = policy.degreesPerFrame * std::numbers::pi / 180;
    for (int frame = 1; frame <= frames; ++frame) {
        if (turn != 0) steer(*world.mySnake, turn);
        worldtest::stepWorld(world);
        if (world.mySnake->dead()) return {frame, causeOfDeath(*world.mySnake)};
        worldtest::removeDeadSnakes(world);
    }
    return {};
}

struct Tally {
    // lost[s][c]: games lost within kSeconds[s] seconds against cause c.
    int lost[kSeconds.size()][kCauses] = {};
    int within(size_t s) const { return lost[s][kBody] + lost[s][kHead] + lost[s][kBorder]; }
};

std::string percent(int games) {
    char text[16];
    std::snprintf(text, sizeof text, "%5.1f %%", 100.0 * games / kGames);
    return text;
}

TEST(SpawnFairness, NoPlayerLosesItsFirstSecondsUntouchedOrTurning) {
    worldtest::installSkins(5);
    worldtest::loginUser("fair", "me", {1});
    std::string table = "games lost, of " + std::to_string(kGames) +
                        " seeded set-ups; the last three columns: the 3 s losses by cause\n"
                        "turn a frame|   1 s   |   2 s   |   3 s   |   5 s   | body | head | border\n";
    for (const Policy& policy : kPolicies) {
        const bool untouched = policy.degreesPerFrame == 0;
        const int seconds = untouched ? kSeconds.back() : kTurningSeconds;
        Tally t;
        for (uint64_t seed = 1; seed <= kGames; ++seed) {
            const Outcome o = play(seed, policy, seconds * kFramesPerSecond);
            if (o.frame == 0) continue;
            for (size_t s = 0; s < kSeconds.size(); ++s)
                if (o.frame <= kSeconds[s] * kFramesPerSecond) ++t.lost[s][o.cause];
        }
        char row[200];
        std::snprintf(row, sizeof row, "%-12s| %s | %s | %s | %7s | %4d | %4d | %6d\n", policy.name,
                      percent(t.within(0)).c_str(), percent(t.within(1)).c_str(), percent(t.within(2)).c_str(),
                      untouched ? percent(t.within(3)).c_str() : "", t.lost[2][kBody], t.lost[2][kHead],
                      t.lost[2][kBorder]);
        table += row;
        EXPECT_EQ(t.within(0), 0) << policy.name;
        EXPECT_EQ(t.lost[2][kBorder], 0) << policy.name;
        EXPECT_LE(t.within(1) * 100, kGames * (untouched ? 1 : 2)) << policy.name;
        if (untouched) {
            EXPECT_LE(t.within(2) * 100, kGames * 5) << policy.name;
        }
    }
    std::printf("%s", table.c_str());
}

}  // namespace spawn_fairness_test
