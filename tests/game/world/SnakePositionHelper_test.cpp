#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/world/GameMapManager.h"
#include "game/world/MathUtils.h"
#include "game/world/SnakePositionHelper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "tests/game/support/WorldFixture.h"

using platform::Point;

namespace {
const platform::Rect kFrame = SnakePositionHelper::spawnFrame();
}

TEST(SnakePositionHelper, ComputerSnakesAtSetUpKeepTheirBodyInTheFrame) {
    struct Case {
        int64_t segments;
        double heading;
        double minX, maxX, minY;
    } cases[] = {
        {5, 0, 200, 3996, 100},
        {5, std::numbers::pi, 100, 3896, 100},
        {49, std::numbers::pi / 4, 100 + 1200 * std::cos(std::numbers::pi / 4), 3996,
         100 + 1200 * std::sin(std::numbers::pi / 4)},
    };
    for (const auto& c : cases) {
        double lowX = 1e9, highX = -1e9, lowY = 1e9;
        for (int i = 0; i < 3000; ++i) {
            const Point p = SnakePositionHelper::randomHeadPos(false, false, c.segments, c.heading, {});
            lowX = std::min(lowX, p.x);
            highX = std::max(highX, p.x);
            lowY = std::min(lowY, p.y);
        }
        EXPECT_GE(lowX, c.minX) << c.segments;
        EXPECT_LT(highX, c.maxX) << c.segments;
        EXPECT_LT(lowX, c.minX + 50) << c.segments;  // the bound is reached, not just kept
        EXPECT_GE(lowY, c.minY) << c.segments;
    }
}

TEST(SnakePositionHelper, ReplacementsKeepTheirWayAheadInTheFrameAndAwayFromThePlayer) {
    const Point player{2000, 2000};
    for (int i = 0; i < 3000; ++i) {
        const Point p = SnakePositionHelper::randomHeadPos(false, true, 5, 0, player);
        ASSERT_LT(p.x, 3896);
        const Point m{p.x + 50, p.y}, e{p.x + 100, p.y};
        ASSERT_GT(MathUtils::getDistanceWithPoint(p, player), 100);
        ASSERT_GT(MathUtils::getDistanceWithPoint(m, player), 100);
        ASSERT_GT(MathUtils::getDistanceWithPoint(e, player), 100);
    }
    // A draw whose end lies exactly 100 from the player is drawn again.
    worldtest::scriptRandom({0, 0, 500000, 0});
    EXPECT_EQ(SnakePositionHelper::randomHeadPosOfAISnakeInGame(kFrame, 5, 0, {300, 100}), (Point{2048, 100}));
}

TEST(SnakePositionHelper, ThePlayerAvoidsCellsThatTrailPointsHaveUsed) {
    auto q = std::make_shared<SnakeNode>();
    q->setX(2000);
    q->setY(2000);
    q->setWidth(35);
    GameMapManager::sharedManager().addSnakeNode(q);
    worldtest::scriptRandom({487680, 487680, 100000, 100000});
    const Point p = SnakePositionHelper::randomHeadPos(true, false, 5, 0, {});
    EXPECT_NEAR(p.x, 489.6, 1e-3);
    EXPECT_NEAR(p.y, 489.6, 1e-3);
}

TEST(SnakePositionHelper, ThePlayerIsDrawnAgainWhileItsNextTwoSecondsLeaveTheFrame) {
    struct Case {
        const char* name;
        std::vector<uint32_t> draws;  // x then y of each draw, in millionths of the frame
        double heading;
        Point expected;
    } cases[] = {
        // 150 units from the right edge heading right, then 3000 units from it.
        {"toward the near edge", {987500, 500000, 200000, 500000}, 0, {879.2, 2048}},
        // 600 ahead lands 0.016 past the far edge (open), then 0.024 inside it.
        {"just past the far edge", {846000, 500000, 845990, 500000}, 0, {100 + 3896 * 0.84599, 2048}},
        {"toward the top", {500000, 100000, 500000, 200000}, -std::numbers::pi / 2, {2048, 879.2}},
    };
    for (const auto& c : cases) {
        GameMapManager::sharedManager().clear();
        worldtest::scriptRandom(c.draws);
        const Point p = SnakePositionHelper::randomHeadPosOfMySnakeWithNodeFrame(kFrame, c.heading);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3) << c.name;
    }
}

TEST(SnakePositionHelper, NoPlayerSpawnReachesTheFrameEdgeInItsFirstTwoSecondsWithoutInput) {
    worldtest::installSkins(5);
    worldtest::loginUser("spawn", "me", {1});
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        GameMapManager::sharedManager().clear();
        platform::Random::seed(seed);
        auto world = worldtest::makeGameWorld();
        const auto& me = world.mySnake;
        for (int frame = 1; frame <= 120; ++frame) {
            me->move();
            const auto& head = *me->bodyData().front();
            ASSERT_TRUE(kFrame.containsPoint({head.x(), head.y()}))
                << "seed " << seed << ": the head reaches the edge at frame " << frame << ", heading "
                << me->direction();
        }
    }
}

TEST(SnakePositionHelper, ImpossiblePlacementsEndWithALoggedFallback) {
    std::vector<std::string> lines;
    platform::Log::setSink([&](platform::LogLevel, const std::string& l) { lines.push_back(l); });
    // A body longer than the frame can never fit; the player's head over and over.
    const Point a = SnakePositionHelper::randomHeadPos(false, false, 400, 0, {});
    worldtest::scriptRandom({0});
    const Point c = SnakePositionHelper::randomHeadPos(false, true, 5, 0, {200, 100});
    platform::Log::setSink({});
    EXPECT_TRUE(kFrame.containsPoint(a));
    EXPECT_EQ(c, (Point{100, 100}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("spawn rule A found no place in 100000 draws"), std::string::npos);
    EXPECT_NE(lines[1].find("spawn rule C"), std::string::npos);
}
