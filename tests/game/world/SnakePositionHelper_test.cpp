#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/world/GameMapManager.h"
#include "game/world/MathUtils.h"
#include "game/world/SnakePositionHelper.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "tests/support/game/WorldFixture.h"

using platform::Point;

namespace {
const platform::Rect kFrame = SnakePositionHelper::spawnFrame();

// The snakes of the grid, as the snake factory gives them to the rules.
std::vector<SnakePtr> gridSnakes() {
    return GameMapManager::sharedManager().snakes();
}
}  // namespace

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
            const Point p = SnakePositionHelper::randomHeadPos(false, false, c.segments, c.heading, {}, {});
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
        const Point p = SnakePositionHelper::randomHeadPos(false, true, 5, 0, player, {});
        ASSERT_LT(p.x, 3896);
        const Point m{p.x + 50, p.y}, e{p.x + 100, p.y};
        ASSERT_GT(MathUtils::getDistanceWithPoint(p, player), 100);
        ASSERT_GT(MathUtils::getDistanceWithPoint(m, player), 100);
        ASSERT_GT(MathUtils::getDistanceWithPoint(e, player), 100);
    }
    // A sample whose end lies exactly 100 from the player is taken again.
    worldtest::scriptRandom({0, 0, 500000, 0});
    EXPECT_EQ(SnakePositionHelper::randomHeadPosOfAISnakeInGame(kFrame, 5, 0, {300, 100}, {}), (Point{2048, 100}));
}

TEST(SnakePositionHelper, ThePlayerAvoidsCellsThatTrailPointsHaveUsed) {
    auto q = std::make_shared<SnakeNode>();
    q->setX(2000);
    q->setY(2000);
    q->setWidth(35);
    GameMapManager::sharedManager().addSnakeNode(q);
    worldtest::scriptRandom({487680, 487680, 200000, 200000});
    const Point p = SnakePositionHelper::randomHeadPos(true, false, 5, 0, {}, gridSnakes());
    EXPECT_NEAR(p.x, 879.2, 1e-3);
    EXPECT_NEAR(p.y, 879.2, 1e-3);
}

TEST(SnakePositionHelper, ThePlayerIsSampledAgainWhileItsFirstSecondsCanLeaveTheFrame) {
    struct Case {
        const char* name;
        std::vector<uint32_t> samples;  // x then y of each sample, in millionths of the frame
        double heading;
        Point expected;
    } cases[] = {
        // 150 units from the right edge heading right, then 3000 units from it.
        {"toward the near edge", {987500, 500000, 200000, 500000}, 0, {879.2, 2048}},
        // 1500 ahead lands 0.001 past the far edge (open), then 0.038 inside it.
        {"just past the far edge", {614990, 500000, 614980, 500000}, 0, {100 + 3896 * 0.61498, 2048}},
        {"toward the top", {500000, 300000, 500000, 500000}, -std::numbers::pi / 2, {2048, 2048}},
        // 200 units from the bottom edge, heading along it: 2 s of steering reach it.
        {"along the near edge", {500000, 51335, 500000, 500000}, 0, {2048, 2048}},
        // 616 units from the top edge (2 s reach 600), heading along it: a steady turn of about
        // 0.7° a frame to the left reaches 652 units aside in 3 s.
        {"where a steady turn reaches the edge", {500000, 841889, 500000, 500000}, 0, {2048, 2048}},
    };
    for (const auto& c : cases) {
        GameMapManager::sharedManager().clear();
        worldtest::scriptRandom(c.samples);
        const Point p = SnakePositionHelper::randomHeadPosOfMySnakeWithNodeFrame(kFrame, c.heading, {});
        EXPECT_NEAR(p.x, c.expected.x, 1e-3) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3) << c.name;
    }
}

// The player's first sample (1074, 2048), heading +x, meets the computer snake of each case but
// the last; the second, (2048, 3216.8), is clear of all of them.
TEST(SnakePositionHelper, ThePlayerIsNotLaidInTheWayOfAComputerSnake) {
    constexpr double kUp = std::numbers::pi / 2;
    struct Case {
        const char* name;
        int64_t segments;
        Point head;
        double heading;
        bool firstSampleTaken;
    } cases[] = {
        {"coming head-on", 5, {1800, 2048}, std::numbers::pi, false},
        {"crossing the way just as the player gets there", 5, {2074, 1048}, kUp, false},
        {"its body across the way", 30, {1600, 2400}, kUp, false},
        {"a head close by, going away", 5, {900, 1700}, -kUp, false},
        // Clear of the way straight ahead, but across the circle of a player turning 2° a frame
        // to the left, about 1 s in.
        {"where a player circling to the left meets it", 5, {1180, 2600}, -kUp, false},
        {"beside the way, going away", 5, {1074, 2800}, kUp, true},
    };
    worldtest::installSkins(5);
    const auto layer = worldtest::makeLayer();
    for (const auto& c : cases) {
        GameMapManager::sharedManager().clear();
        worldtest::placeSnake(layer, c.segments, c.head.x, c.head.y, c.heading);
        worldtest::scriptRandom({250000, 500000, 500000, 800000});
        const Point p = SnakePositionHelper::randomHeadPosOfMySnakeWithNodeFrame(kFrame, 0, gridSnakes());
        const Point expected = c.firstSampleTaken ? Point{1074, 2048} : Point{2048, 3216.8};
        EXPECT_NEAR(p.x, expected.x, 1e-3) << c.name;
        EXPECT_NEAR(p.y, expected.y, 1e-3) << c.name;
        EXPECT_EQ(SnakePositionHelper::mySnakeClearance({1074, 2048}, 0, gridSnakes()) > 0, c.firstSampleTaken)
            << c.name;
    }
}

TEST(SnakePositionHelper, InACrowdedWorldThePlayerTakesTheRoomiestSampleAfterItsLastOne) {
    worldtest::installSkins(5);
    const auto layer = worldtest::makeLayer();
    // Computer snakes every 300 units over the whole frame, going every way.
    for (int i = 0; i < 13; ++i)
        for (int j = 0; j < 13; ++j)
            worldtest::placeSnake(layer, 5, 250 + 300.0 * i, 250 + 300.0 * j, (i * 13 + j) * 0.7);
    std::vector<std::string> lines;
    platform::Log::setSink([&](platform::LogLevel, const std::string& l) { lines.push_back(l); });
    platform::Random::seed(26);
    const Point p = SnakePositionHelper::randomHeadPosOfMySnakeWithNodeFrame(kFrame, 0.5, gridSnakes());
    platform::Log::setSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("spawn rule B found no clear place in 3000 samples"), std::string::npos) << lines[0];
    // The way ahead of the sample taken, and all it can reach in 2 s, still lie in the frame.
    EXPECT_TRUE(kFrame.containsPoint(p));
    EXPECT_TRUE(kFrame.containsPoint({p.x + 1500 * std::cos(0.5), p.y + 1500 * std::sin(0.5)}));
    EXPECT_TRUE(kFrame.containsPoint({p.x - 600, p.y - 600}));
    EXPECT_TRUE(kFrame.containsPoint({p.x + 600, p.y + 600}));
    EXPECT_LE(SnakePositionHelper::mySnakeClearance(p, 0.5, gridSnakes()), 0);
}

// A new computer snake (a replacement in play, or one laid at set-up after the player) whose
// first sample lies across one of the player's ways is sampled again; without the player in the
// grid the same first sample is taken.
TEST(SnakePositionHelper, NewComputerSnakesAreNotLaidAcrossThePlayersWays) {
    struct Case {
        const char* what;
        bool replacement;
        Point me;
        std::vector<uint32_t> samples;
        Point firstSample;
    } cases[] = {
        // (1463.6, 2048): a 5-segment snake heading at the player, 390 units ahead of it.
        {"a replacement ahead of the player", true, {1074, 2048}, {350000, 500000, 250000, 900000}, {1463.6, 2048}},
        // The player heads right; turning 2° a frame to the left it tops its circle, 286 units
        // up, after 1.5 s, just where the sample (2437.6, 2281.8), heading left, has come.
        {"a replacement across a turning player's circle",
         true,
         {1987.6, 1995.76},
         {600000, 560000, 250000, 900000},
         {2437.6, 2281.76}},
        {"a computer snake laid at set-up after the player",
         false,
         {1074, 2048},
         {350000, 500000, 250000, 900000},
         {1463.6, 2048}},
    };
    worldtest::installSkins(5);
    const auto layer = worldtest::makeLayer();
    for (const Case& c : cases) {
        for (const bool playerInGrid : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (playerInGrid ? ", player in the grid" : ", no player"));
            GameMapManager::sharedManager().clear();
            if (playerInGrid) worldtest::placeSnake(layer, 5, c.me.x, c.me.y, 0, true);
            worldtest::scriptRandom(c.samples);
            const Point p =
                c.replacement
                    ? SnakePositionHelper::randomHeadPosOfAISnakeInGame(kFrame, 5, std::numbers::pi, c.me, gridSnakes())
                    : SnakePositionHelper::randomHeadPos(false, false, 5, std::numbers::pi, {}, gridSnakes());
            const Point expected = playerInGrid ? Point{1074, 3606.4} : c.firstSample;
            EXPECT_NEAR(p.x, expected.x, 1e-3);
            EXPECT_NEAR(p.y, expected.y, 1e-3);
        }
    }
}

TEST(SnakePositionHelper, ComputerSnakesLaidAfterThePlayerNeverMeetItHeadOn) {
    worldtest::installSkins(5);
    const auto layer = worldtest::makeLayer();
    // Seeded: a long snake heading at the player is never laid where the two would meet head on
    // within 5 s (closing at 10 units a frame), nor with its head near the player's.
    platform::Random::seed(5);
    const Point me{2000, 2000};
    GameMapManager::sharedManager().clear();
    worldtest::placeSnake(layer, 5, me.x, me.y, 0, true);
    for (int i = 0; i < 2000; ++i) {
        const Point p = SnakePositionHelper::randomHeadPos(false, false, 30, std::numbers::pi, {}, gridSnakes());
        ASSERT_GT(MathUtils::getDistanceWithPoint(p, me), SnakePositionHelper::kMySnakeHeadRoom);
        ASSERT_FALSE(p.x > me.x && p.x < me.x + 3000 && std::abs(p.y - me.y) < 150) << p.x << ", " << p.y;
    }
}

// Seeded games as the game sets them up: the player's head, steered any way, stays in the frame
// for 2 s; turning at any constant rate, for 3 s; going straight, for 5 s.
TEST(SnakePositionHelper, NoPlayerSpawnReachesTheFrameEdgeEarlyWhateverThePlayerDoes) {
    worldtest::installSkins(5);
    worldtest::loginUser("spawn", "me", {1});
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        GameMapManager::sharedManager().clear();
        platform::Random::seed(seed);
        auto world = worldtest::makeGameWorld();
        const auto& head = *world.mySnake->bodyData().front();
        const Point start{head.x(), head.y()};
        ASSERT_TRUE(kFrame.containsPoint({start.x - 600, start.y - 600})) << "seed " << seed;
        ASSERT_TRUE(kFrame.containsPoint({start.x + 600, start.y + 600})) << "seed " << seed;
        for (int tenths = -100; tenths <= 100; ++tenths) {
            // The heading turns, then the head steps, as Snake::move takes them.
            const double turn = tenths * 0.1 * std::numbers::pi / 180;
            double heading = world.mySnake->direction();
            Point at = start;
            for (int frame = 1; frame <= (tenths == 0 ? 300 : 180); ++frame) {
                heading = MathUtils::angleWithAngle(heading, heading + turn, 0.17453292519943295);
                at = {at.x + 5 * std::cos(heading), at.y + 5 * std::sin(heading)};
                ASSERT_TRUE(kFrame.containsPoint(at)) << "seed " << seed << ": turning " << tenths * 0.1
                                                      << "° a frame reaches the edge at frame " << frame;
            }
        }
    }
}

TEST(SnakePositionHelper, ImpossiblePlacementsEndWithALoggedFallback) {
    std::vector<std::string> lines;
    platform::Log::setSink([&](platform::LogLevel, const std::string& l) { lines.push_back(l); });
    // A body longer than the frame can never fit; the player's head over and over.
    const Point a = SnakePositionHelper::randomHeadPos(false, false, 400, 0, {}, {});
    worldtest::scriptRandom({0});
    const Point c = SnakePositionHelper::randomHeadPos(false, true, 5, 0, {200, 100}, {});
    platform::Log::setSink({});
    EXPECT_TRUE(kFrame.containsPoint(a));
    EXPECT_EQ(c, (Point{100, 100}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("spawn rule A found no place in 100000 samples"), std::string::npos);
    EXPECT_NE(lines[1].find("spawn rule C"), std::string::npos);
}
