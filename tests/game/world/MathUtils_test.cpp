/*
 * Pins the numeric helpers used by movement and steering. randomWithMin and randomPointInRect turn
 * scripted draws into values through a single-precision fraction. The distance helpers compare
 * strictly, and the angle helpers take the short way across the ±π seam. SnakeNode's default state
 * is checked last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/world/MathUtils.h"
#include "game/world/SnakeNode.h"
#include "tests/support/game/WorldFixture.h"

using platform::Point;

// The fraction is float(r mod 1000000) / 1000000.0f, widened to double and scaled by b − a. It is
// at most 0.999999, which keeps every result below b. For example, 4294967295 mod 1000000 =
// 967295.
TEST(MathUtils, RandomWithMinMaxWorksInSinglePrecisionSteps) {
    struct Case {
        uint32_t number;
        double a, b;
        double expected;
    } cases[] = {
        {0, -3, 5, -3},
        {1000000, -3, 5, -3},  // r mod 1000000
        {500000, 0, 1, 0.5},
        {999999, 0, 1, static_cast<double>(999999.0f / 1000000.0f)},
        {4294967295u, 10, 20, 10 + 10 * static_cast<double>(967295.0f / 1000000.0f)},
        {123457, 20, 4056, 20 + 4036 * static_cast<double>(static_cast<float>(123457) / 1000000.0f)},
    };
    for (const auto& c : cases) {
        worldtest::scriptRandom({c.number});
        const double v = MathUtils::randomWithMin(c.a, c.b);
        EXPECT_EQ(v, c.expected) << c.number;
        EXPECT_LT(v, c.b);
    }
}

// x takes the first draw: 100 + 3896 · 0.25 = 1074. y takes the second: 100 + 3896 · 0.75 = 3022.
TEST(MathUtils, RandomPointDrawsXFirst) {
    worldtest::scriptRandom({250000, 750000});
    EXPECT_EQ(MathUtils::randomPointInRect(platform::makeRect(100, 100, 3896, 3896)), (Point{100 + 974, 100 + 2922}));
}

TEST(MathUtils, DistancesAndAngles) {
    EXPECT_DOUBLE_EQ(MathUtils::distanceWithX1(0, 0, 3, 4), 5);
    EXPECT_DOUBLE_EQ(MathUtils::getDistanceWithPoint({1, 1}, {4, 5}), 5);
    EXPECT_TRUE(MathUtils::distanceSmallerThanDistance(5.1, 0, 0, 3, 4));
    // The comparison is strict, so a distance of 5 is not smaller than 5; the point (4, 0.1) lies
    // about 4.00125 away.
    EXPECT_FALSE(MathUtils::distanceSmallerThanDistance(5, 0, 0, 3, 4));
    EXPECT_FALSE(MathUtils::distanceSmallerThanDistance(4, Point{0, 0}, Point{4, 0.1}));

    // 3 and −3 are 6 apart one way but 2π − 6 ≈ 0.2832 apart across the seam, and the smaller gap
    // is returned.
    EXPECT_NEAR(MathUtils::minAngleBetweenAngle1(3.0, -3.0), 2 * std::numbers::pi - 6, 1e-12);
    EXPECT_NEAR(MathUtils::minAngleBetweenAngle1(3.0, -3.0), 0.2832, 1e-4);
    EXPECT_DOUBLE_EQ(MathUtils::minAngleBetweenAngle1(-1, 1), 2);
}

TEST(MathUtils, TurningTakesTheShortWayByAtMostTheLimit) {
    // The limit is 10° in radians. Results are wrapped into the ±π range: 3.0 + limit = 3.1745
    // exceeds π and comes back as about −3.1087.
    constexpr double limit = 0.17453292519943295;
    constexpr double pi = std::numbers::pi;
    struct Case {
        double from, to, expected;
    } cases[] = {
        {0.5, 0.55, 0.55},                   // within the limit: lands on it
        {3.0, -3.0, 3.0 + limit - 2 * pi},   // across π
        {-3.0, 3.0, -3.0 - limit + 2 * pi},  // across −π
        {0, 1, limit},                       // plain left turn
        {1, 0, 1 - limit},                   // plain right turn
        {-pi + 0.05, pi - 0.05, pi - 0.05},  // 0.1 apart across the seam
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(MathUtils::angleWithAngle(c.from, c.to, limit), c.expected, 1e-12) << c.from << " " << c.to;
    }
    EXPECT_NEAR(MathUtils::angleWithAngle(3.0, -3.0, limit), -3.1087, 1e-4);
    // Within the limit the target itself is returned exactly, not rebuilt by arithmetic.
    EXPECT_EQ(MathUtils::angleWithAngle(0.5, 0.55, limit), 0.55);
}

TEST(SnakeNode, StartsAtZero) {
    SnakeNode q;
    EXPECT_EQ(q.x(), 0);
    EXPECT_EQ(q.y(), 0);
    EXPECT_EQ(q.width(), 0);
    EXPECT_EQ(q.frameIndex(), 0);
    EXPECT_EQ(q.snakeId(), 0);
}
