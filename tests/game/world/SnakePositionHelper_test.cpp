#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/world/GameMapManager.h"
#include "game/world/MathUtils.h"
#include "game/world/SnakePositionHelper.h"
#include "platform/foundation/Log.h"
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
