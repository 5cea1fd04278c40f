/*
 * Tests GameScene through its frame, countdown, camera and end-of-game methods under a
 * ManualClock, so the test chooses every wall-clock gap between frames. The fixture records each
 * notification of four names, each sound name and each score report, and the tests check their
 * order and contents. SetUp must install skins, reset the world and install the clock before
 * makeScene runs. The rank frame counter is shared by the whole process, so SetUp and the seeded
 * test set it to 0 before counting frames.
 */
#include <any>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/scene/GameScene.h"
#include "game/world/GameMapManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "services/models/TopItem.h"
#include "services/util/NotificationNames.h"
#include "tests/support/game/SceneFixture.h"

using platform::ManualClock;
using platform::Point;

namespace {

// One captured notification. json() is only valid for posts whose object holds an nlohmann::json;
// std::any_cast throws std::bad_any_cast otherwise, so rank posts are cast to their vector of
// items instead.
struct Post {
    std::string name;
    std::any object;
    nlohmann::json json() const { return std::any_cast<nlohmann::json>(object); }
};

// One call of the score reporter: the player's length, kills and the reported mode number (1 for
// the endless game and 2 for the timed game in these tests).
struct Report {
    int64_t length, kill, gameMode;
};

class GameSceneTest : public ::testing::Test {
protected:
    // Skins come first because the world reset and the scene's snakes need them. The clock is
    // installed before any scene reads the time.
    void SetUp() override {
        scenefixture::installSkins();
        scenefixture::resetWorld();
        platform::Clock::install(clock);
        // The counter outlives scenes, so without this reset the frames of earlier tests would
        // shift when the ranking posts.
        GameScene::setRankFrameCounterForTesting(0);
        // Sends reports into the fixture's vector instead of the server; TearDown restores
        // nullptr.
        GameScene::setScoreReporter([this](int64_t l, int64_t k, int64_t m) { reports.push_back({l, k, m}); });
        for (const char* name : {NOTIFICATION_UPDATE_LENGTH_AND_KILL, NOTIFICATION_UPDATE_TIME,
                                 NOTIFICATION_UPDATE_RANK, NOTIFICATION_SHOW_GAME_END}) {
            // The tokens are kept for the fixture's lifetime so that the four observers stay
            // registered while the test runs.
            tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, [this](const platform::Notification& n) {
                    posts.push_back({n.name, n.object});
                }));
        }
    }
    void TearDown() override {
        // nullptr selects the real report through the server client, which
        // ScoreReportGoesToTheServerAndOnlyItsOutcomeIsLogged relies on.
        GameScene::setScoreReporter(nullptr);
        platform::Clock::install(nullptr);
        scenefixture::resetWorld();
    }
    // didMoveToView is what sets up the game; FramesBeforeSetUpDoNothing... shows that a scene
    // without it ignores frames.
    GameScenePtr makeScene(int64_t mode) {
        auto s = GameScene::initWithSize({1136, 640});
        s->setMode(mode);
        s->setSoundPlayer([this](const std::string& name) { sounds.push_back(name); });
        s->didMoveToView();
        return s;
    }
    // One displayed frame, `ms` of wall clock after the previous one.
    void frame(GameScene& s, int64_t ms = 16) {
        clock->advanceWallMillis(ms);
        s.runFrame();
    }
    // Filters the captured posts by name and keeps their order.
    std::vector<Post> postsNamed(const std::string& name) const {
        std::vector<Post> out;
        for (const auto& p : posts) {
            if (p.name == name) out.push_back(p);
        }
        return out;
    }
    // Keeps the player's snake turning in a tight circle, so that it stays clear of the border.
    static void circle(Snake& snake) { snake.setDestDirection(std::remainder(snake.direction() + 1.0, 2 * M_PI)); }
    // One frame in which the player circles.
    void circlingFrame(GameScene& s, int64_t ms = 16) {
        if (s.mySnake()) circle(*s.mySnake());
        frame(s, ms);
    }
    // Turns the player's snake toward the nearest world edge.
    static void steerToWall(Snake& snake) {
        // The head is the first body node; d holds its distance to the left, right, top and bottom
        // edges of the 4096 by 4096 world, and angle holds the matching heading. For example, a
        // head at (100, 3000) gives d = {100, 3996, 3000, 1096}, so the snake turns to π, toward x
        // = 0. On a tie the earlier edge wins, because only a strictly smaller distance replaces
        // best.
        const Point h = snake.bodyNodes().front()->position();
        const double d[4] = {h.x, 4096 - h.x, h.y, 4096 - h.y};
        const double angle[4] = {M_PI, 0, -M_PI / 2, M_PI / 2};
        int best = 0;
        for (int i = 1; i < 4; ++i) best = d[i] < d[best] ? i : best;
        snake.setDestDirection(angle[best]);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::vector<platform::ObserverToken> tokens;
    std::vector<Post> posts;
    std::vector<std::string> sounds;
    std::vector<Report> reports;
};

// The segment ranges follow the world setup: snakes 0–2 get 30–49 segments, snakes 3–7 get 10–19,
// and the rest get 5. The player's snake is index 20.
TEST_F(GameSceneTest, NewGameHasTwentyOneSnakesThePlayersLastAndFoodAndLayers) {
    auto s = makeScene(GameModeInfinite);
    ASSERT_EQ(s->snakes().size(), 21u);
    EXPECT_EQ(s->snakes().back(), s->mySnake());
    EXPECT_TRUE(s->mySnake()->isMySnake());
    for (size_t i = 0; i < 21; ++i) {
        const size_t n = s->snakes()[i]->bodyNodes().size();
        if (i <= 2) {
            EXPECT_TRUE(n >= 30 && n <= 49) << i << ": " << n;
        } else if (i <= 7) {
            EXPECT_TRUE(n >= 10 && n <= 19) << i << ": " << n;
        } else {
            EXPECT_EQ(n, 5u) << i;
        }
        EXPECT_EQ(s->snakes()[i]->isMySnake(), i == 20);
    }
    EXPECT_EQ(GameMapManager::sharedManager().foodCount(), 512);
    EXPECT_EQ(GameMapManager::sharedManager().snakeCount(), 21u);

    // scene -> root -> (bg, game); tiles and border in bg, everything of the game in game.
    ASSERT_EQ(s->children().size(), 1u);
    EXPECT_EQ(s->children()[0], s->rootLayer());
    ASSERT_EQ(s->rootLayer()->children().size(), 2u);
    EXPECT_EQ(s->rootLayer()->children()[0], s->bgLayer());
    EXPECT_EQ(s->rootLayer()->children()[1], s->gameLayer());
    EXPECT_EQ(s->bgSprites().size(), 4u);
    EXPECT_EQ(s->borderSprites().size(), 3u);
    // Seven children: the four tile sprites and the three border sprites.
    EXPECT_EQ(s->bgLayer()->children().size(), 7u);
    EXPECT_EQ(s->backgroundColor(), platform::graphics::Color::black());
    EXPECT_FALSE(s->gameEnd());
    EXPECT_EQ(s->countdownMiliSeconds(), 300000);
}

struct CountdownStep {
    int64_t advanceMs;
    int64_t countdown;
    const char* text;  // nullptr: nothing posted
};

// Calls updateTimeWithMySnake directly, so that only the countdown runs. A gap counts when it lies
// in 1..1000 ms. Text is posted only when the whole number of seconds changes: 299984 ms is second
// 299 ("04:59"), while 298984 to 298000 stays at second 298.
TEST_F(GameSceneTest, CountdownCountsOnlyFramesWithinASecondOfEachOther) {
    auto s = makeScene(GameModeLimit);
    const CountdownStep steps[] = {
        {0, 300000, nullptr},      // the first frame counts nothing
        {16, 299984, "04:59"},     // 05:00 is never posted
        {1000, 298984, "04:58"},   // a gap of exactly 1000 ms counts
        {1001, 298984, nullptr},   // 1001 ms does not
        {-5000, 298984, nullptr},  // nor a clock that goes back
        {0, 298984, nullptr},      // nor one that stands still
        {984, 298000, nullptr},    // whole seconds unchanged (298): nothing to post
        {1, 297999, "04:57"},
    };
    const auto& snake = s->mySnake();
    for (const auto& step : steps) {
        posts.clear();
        clock->advanceWallMillis(step.advanceMs);
        s->updateTimeWithMySnake(snake);
        EXPECT_EQ(s->countdownMiliSeconds(), step.countdown) << step.advanceMs;
        auto texts = postsNamed(NOTIFICATION_UPDATE_TIME);
        if (step.text) {
            ASSERT_EQ(texts.size(), 1u) << step.advanceMs;
            EXPECT_EQ(texts[0].json()["time"], step.text);
        } else {
            EXPECT_TRUE(texts.empty()) << step.advanceMs;
        }
    }
}

// The first call only records the start time. Each 16 ms step after it counts, which gives 300
// texts from "04:59" to "00:00". "00:00" appears once the countdown is under 1000 ms, and the game
// ends at −1000 ms or below, so "00:00" is shown for about 2000 ms and the game ends at about
// 301000 ms.
TEST_F(GameSceneTest, CountdownRunsEveryTextOnceAndEndsAtMinusOneSecond) {
    auto s = makeScene(GameModeLimit);
    const auto& snake = s->mySnake();
    s->updateTimeWithMySnake(snake);
    std::vector<std::string> texts;
    int64_t zeroAt = 0, endAt = 0, elapsed = 0;
    // The 400000 ms limit stops the loop if the game never ends.
    while (!s->gameEnd() && elapsed < 400000) {
        clock->advanceWallMillis(16);
        elapsed += 16;
        posts.clear();
        s->updateTimeWithMySnake(snake);
        for (const auto& p : postsNamed(NOTIFICATION_UPDATE_TIME)) {
            texts.push_back(p.json()["time"]);
            if (texts.back() == "00:00") {
                zeroAt = elapsed;
                EXPECT_LT(s->countdownMiliSeconds(), 1000);
            }
        }
    }
    endAt = elapsed;
    ASSERT_TRUE(s->gameEnd());
    EXPECT_LE(s->countdownMiliSeconds(), -1000);
    ASSERT_EQ(texts.size(), 300u);
    EXPECT_EQ(texts.front(), "04:59");
    EXPECT_EQ(texts[59], "04:00");
    EXPECT_EQ(texts[60], "03:59");
    EXPECT_EQ(texts.back(), "00:00");
    EXPECT_NEAR(double(endAt - zeroAt), 2000, 20) << "00:00 shows for nearly two seconds";
    EXPECT_NEAR(double(endAt), 301000, 20);
    // Time-up hands the player's snake to the computer, looking all around.
    EXPECT_TRUE(snake->useAI());
    EXPECT_DOUBLE_EQ(snake->eyeDirectionOffset(), M_PI);
    EXPECT_DOUBLE_EQ(snake->wreckEyeDirectionOffset(), M_PI);

    // The countdown goes on silently afterwards.
    posts.clear();
    for (int i = 0; i < 200; ++i) {
        clock->advanceWallMillis(16);
        s->updateTimeWithMySnake(snake);
    }
    EXPECT_TRUE(postsNamed(NOTIFICATION_UPDATE_TIME).empty());
}

// Even one-second gaps leave the endless game's countdown at 300000 and lastUpdateTime at 0, which
// shows that this mode never reads the clock.
TEST_F(GameSceneTest, EndlessModeNeverReadsTheTime) {
    auto s = makeScene(GameModeInfinite);
    for (int i = 0; i < 40; ++i) frame(*s, 1000);
    EXPECT_TRUE(postsNamed(NOTIFICATION_UPDATE_TIME).empty());
    EXPECT_EQ(s->countdownMiliSeconds(), 300000);
    EXPECT_EQ(s->lastUpdateTime(), 0u);
}

// The first 16 ms frame starts the clock. After it, each 1000 ms frame counts a whole second,
// because a gap of exactly 1000 ms counts. Circling keeps the player alive until the time runs
// out; the 400-frame guard bounds the loop.
TEST_F(GameSceneTest, TimeUpEndsTheGameOnceWithTheEndSoundAndModeTwoReport) {
    auto s = makeScene(GameModeLimit);
    circlingFrame(*s);
    int frames = 0;
    while (!s->gameEndShow() && frames++ < 400) circlingFrame(*s, 1000);
    ASSERT_TRUE(s->gameEndShow());
    EXPECT_TRUE(s->gameEnd());
    EXPECT_FALSE(s->mySnake()->dead());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].gameMode, 2);
    EXPECT_EQ(reports[0].length, s->mySnake()->length());
    EXPECT_EQ(reports[0].kill, s->mySnake()->kill());

    // The end's two posts come last, in order, with the final values.
    ASSERT_GE(posts.size(), 2u);
    // At the end the posts are the length-and-kill update and then the game-end panel, and both
    // carry the same {"length", "kill"} object.
    const auto& lk = posts[posts.size() - 2];
    const auto& end = posts.back();
    EXPECT_EQ(lk.name, NOTIFICATION_UPDATE_LENGTH_AND_KILL);
    EXPECT_EQ(end.name, NOTIFICATION_SHOW_GAME_END);
    EXPECT_EQ(end.json(), (nlohmann::json{{"length", reports[0].length}, {"kill", reports[0].kill}}));
    EXPECT_EQ(lk.json(), end.json());
    EXPECT_TRUE(end.json()["length"].is_number_integer());

    // The world runs on behind the end panel; the view stays, nothing more is announced.
    const Point root = s->rootLayer()->position();
    const Point head = s->mySnake()->bodyNodes().front()->position();
    posts.clear();
    for (int i = 0; i < 120; ++i) frame(*s);
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(s->rootLayer()->position(), root);
    EXPECT_NE(s->mySnake()->bodyNodes().front()->position(), head) << "steered by the computer now";
    int endSounds = 0;
    for (const auto& n : sounds) endSounds += n == "end.mp3";
    EXPECT_EQ(endSounds, 1);
}

// Steering at the nearest wall kills the player within 3000 frames. Each case resets the world and
// the recorders, and calls gameOver at the end, so the second mode starts clean.
TEST_F(GameSceneTest, PlayersDeathIsAnnouncedInTheNextFrameInEitherMode) {
    struct Case {
        int64_t mode, reportedMode;
    };
    for (Case c : {Case{GameModeInfinite, 1}, Case{GameModeLimit, 2}}) {
        scenefixture::resetWorld();
        posts.clear();
        sounds.clear();
        reports.clear();
        auto s = makeScene(c.mode);
        const auto me = s->mySnake();
        int frames = 0;
        while (!me->dead() && frames++ < 3000) {
            steerToWall(*me);
            frame(*s);
        }
        ASSERT_TRUE(me->dead()) << c.mode;
        EXPECT_FALSE(s->gameEndShow()) << "marked in this frame, noticed in the next";
        EXPECT_EQ(s->snakes().size(), 20u) << "the dead player's snake leaves play and is not replaced";
        for (const auto& snake : s->snakes()) EXPECT_FALSE(snake->isMySnake());
        const int64_t length = me->length(), kills = me->kill();

        // A whole second later: in the time-limited game the time text still comes first.
        posts.clear();
        // The death is noticed in this frame. In the timed game the 1000 ms gap also posts the
        // time text before the two end posts.
        frame(*s, 1000);
        EXPECT_TRUE(s->gameEndShow());
        EXPECT_EQ(s->mySnake(), me) << "kept after its death";
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].gameMode, c.reportedMode);
        EXPECT_EQ(reports[0].length, length);
        EXPECT_EQ(reports[0].kill, kills);
        std::vector<std::string> names;
        for (const auto& p : posts) names.push_back(p.name);
        if (c.mode == GameModeLimit) {
            EXPECT_EQ(names, (std::vector<std::string>{NOTIFICATION_UPDATE_TIME, NOTIFICATION_UPDATE_LENGTH_AND_KILL,
                                                       NOTIFICATION_SHOW_GAME_END}));
        } else {
            EXPECT_EQ(names,
                      (std::vector<std::string>{NOTIFICATION_UPDATE_LENGTH_AND_KILL, NOTIFICATION_SHOW_GAME_END}));
        }
        EXPECT_EQ(posts.back().json()["length"], length);
        EXPECT_NE(std::find(sounds.begin(), sounds.end(), "killed.mp3"), sounds.end());

        posts.clear();
        // 500 ms frames would count time in a running timed game, so an empty post list shows that
        // nothing is announced after the end.
        for (int i = 0; i < 60; ++i) frame(*s, 500);
        EXPECT_TRUE(posts.empty()) << "nothing after the end, not even the time";
        EXPECT_EQ(reports.size(), 1u);
        EXPECT_EQ(s->snakes().size(), 20u);
        s->gameOver();
    }
}

// Two computer snakes are marked dead: one killed by the player and one killed by snake 0.
// gameUpdate replaces each one at its own index with a new 5-segment snake, and only the kill
// credited to the player's snake id plays "kill.mp3".
TEST_F(GameSceneTest, DeadComputerSnakesAreReplacedInPlaceAndOnlyThePlayersKillsSound) {
    auto s = makeScene(GameModeInfinite);
    frame(*s);
    auto& list = s->snakes();
    const auto byPlayer = list[3];
    const auto byOther = list[9];
    byPlayer->setDead(true);
    byPlayer->setKillBySnakeId(s->mySnake()->snakeId());
    byOther->setDead(true);
    byOther->setKillBySnakeId(list[0]->snakeId());
    sounds.clear();
    s->gameUpdate();
    // The qualified call runs only the base Scene's update. It steps the scene's actions by one
    // frame time, so the queued sound plays without a further game frame.
    s->Scene::update(GameScene::kFrameSeconds);  // the sound action runs with the scene's actions

    ASSERT_EQ(list.size(), 21u);
    EXPECT_NE(list[3], byPlayer);
    EXPECT_NE(list[9], byOther);
    for (size_t i : {3u, 9u}) {
        EXPECT_EQ(list[i]->bodyNodes().size(), 5u);
        EXPECT_FALSE(list[i]->isMySnake());
        EXPECT_FALSE(list[i]->dead());
    }
    EXPECT_EQ(list.back(), s->mySnake());
    EXPECT_EQ(GameMapManager::sharedManager().snakeCount(), 21u);
    EXPECT_EQ(sounds, std::vector<std::string>{"kill.mp3"});
}

// With the counter at 0, the ranking posts on frames 31, 62 and 93, and the length-and-kill update
// comes in the same frames. At frame 62 the ranking holds all 21 snakes, ordered by non-increasing
// length, with exactly one row for the player and a name on every other row.
TEST_F(GameSceneTest, RankingEveryThirtyFirstFrameWithTwentyOneRowsLongestFirst) {
    auto s = makeScene(GameModeInfinite);
    std::vector<int> rankFrames, lengthFrames;
    for (int i = 1; i <= 93; ++i) {
        posts.clear();
        circlingFrame(*s);
        if (!postsNamed(NOTIFICATION_UPDATE_RANK).empty()) rankFrames.push_back(i);
        if (!postsNamed(NOTIFICATION_UPDATE_LENGTH_AND_KILL).empty()) lengthFrames.push_back(i);
        if (i == 62) {
            // Rank posts carry a std::vector<TopItemPtr>, not JSON, so they are cast directly.
            auto rank = std::any_cast<std::vector<TopItemPtr>>(postsNamed(NOTIFICATION_UPDATE_RANK)[0].object);
            ASSERT_EQ(rank.size(), 21u);
            int mine = 0;
            for (size_t r = 0; r < rank.size(); ++r) {
                if (r > 0) {
                    EXPECT_GE(rank[r - 1]->length(), rank[r]->length());
                }
                if (!rank[r]->isMySnake()) {
                    EXPECT_FALSE(rank[r]->name().empty());
                }
                mine += rank[r]->isMySnake();
            }
            EXPECT_EQ(mine, 1);
            auto lk = postsNamed(NOTIFICATION_UPDATE_LENGTH_AND_KILL)[0].json();
            EXPECT_EQ(lk["length"], s->mySnake()->length());
            EXPECT_EQ(lk["kill"], s->mySnake()->kill());
        }
    }
    EXPECT_EQ(rankFrames, (std::vector<int>{31, 62, 93}));
    EXPECT_EQ(lengthFrames, rankFrames);
}

TEST_F(GameSceneTest, RankCounterBelongsToTheProcessAndSurvivesRestarts) {
    auto s = makeScene(GameModeLimit);
    circlingFrame(*s);
    while (!s->gameEndShow()) circlingFrame(*s, 1000);
    // The end panel stays up for 40 frames: the counter keeps counting without posting.
    for (int i = 0; i < 40; ++i) frame(*s);
    // The game ended and 40 more frames passed, so the counter stands at 30 or more. restartGame
    // does not reset it, and the first frame of the new game therefore posts the ranking at once.
    EXPECT_GE(GameScene::rankFrameCounter(), 30);

    s->restartGame();
    EXPECT_EQ(s->mode(), GameModeLimit);
    EXPECT_FALSE(s->gameEnd());
    EXPECT_FALSE(s->gameEndShow());
    EXPECT_EQ(s->countdownMiliSeconds(), 300000);
    EXPECT_EQ(s->lastUpdateTime(), 0u);
    EXPECT_EQ(s->snakes().size(), 21u);
    EXPECT_EQ(s->bgLayer()->children().size(), 7u) << "tiles and border stay";
    posts.clear();
    circlingFrame(*s, 500);
    EXPECT_EQ(postsNamed(NOTIFICATION_UPDATE_RANK).size(), 1u) << "posts at once";
    // restartGame zeroes lastUpdateTime, so the 500 ms frame only starts the clock and the
    // countdown stays at 300000.
    EXPECT_TRUE(postsNamed(NOTIFICATION_UPDATE_TIME).empty()) << "the first frame counts no time";
    EXPECT_EQ(s->countdownMiliSeconds(), 300000);

    // A new game of the restarted scene ends and reports again.
    while (!s->gameEndShow()) circlingFrame(*s, 1000);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(GameSceneTest, FramesBeforeSetUpDoNothingAndAfterCloseOnlyCountTowardTheRanking) {
    // No didMoveToView call: runFrame and update(0) neither count frames nor post.
    auto fresh = GameScene::initWithSize({1136, 640});
    fresh->setMode(GameModeLimit);
    fresh->runFrame();
    fresh->update(0);
    EXPECT_EQ(GameScene::rankFrameCounter(), 0);
    EXPECT_TRUE(posts.empty());

    auto s = makeScene(GameModeInfinite);
    for (int i = 0; i < 5; ++i) frame(*s);
    // gameOver empties the scene's children, its snake list, its player pointer and the grid.
    // Later frames still raise the process-wide counter by one each, which gives counter + 60
    // after 60 frames.
    s->gameOver();
    EXPECT_TRUE(s->children().empty());
    EXPECT_TRUE(s->snakes().empty());
    EXPECT_FALSE(s->mySnake());
    EXPECT_EQ(GameMapManager::sharedManager().snakeCount(), 0u);
    const int64_t counter = GameScene::rankFrameCounter();
    const Point root = s->rootLayer()->position();
    posts.clear();
    for (int i = 0; i < 60; ++i) frame(*s);
    EXPECT_TRUE(posts.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(s->rootLayer()->position(), root);
    // The rank frame counter belongs to the process and counts every frame: a later scene
    // starts from where these frames left it.
    EXPECT_EQ(GameScene::rankFrameCounter(), counter + 60);
}

struct CameraCase {
    int64_t extraLength;  // on top of the 30 of a 5-segment snake
    double expectedScale;
};

// The camera keeps the head at the centre of the 1136 by 640 screen. The root position is the
// screen centre minus head × scale: at scale 1 and head (1000, 2000), that is (568 − 1000, 320 −
// 2000) = (−432, −1680). The visible rect is the head minus half the screen divided by the scale,
// with a size of screen ÷ scale.
TEST_F(GameSceneTest, CameraZoomsOutInStepsAndCentresTheHead) {
    auto s = makeScene(GameModeInfinite);
    const auto& me = s->mySnake();
    me->bodyNodes().front()->setPosition({1000, 2000});
    s->updateMapScaleAndPositionWithMySnake(me);
    EXPECT_EQ(s->rootLayer()->xScale(), 1.0);
    EXPECT_EQ(s->rootLayer()->position(), (Point{-432, -1680}));
    EXPECT_EQ(s->visibleRect(), platform::makeRect(432, 1680, 1136, 640));

    // The scale follows the wanted one only when they differ by more than 0.005.
    const CameraCase cases[] = {
        {56, 1.0},                   // length 86 wants 0.9950747: kept
        {57, 0.9949778914451599},    // length 87
        {5171, 0.5},                 // 5201 and beyond want exactly 0.5
        {5170, 0.5},                 // 5200 wants 0.5000118: within 0.005 of 0.5, kept
        {0, 1.0004957914352417},     // back to 30: zooms in again, not to 1.0
        {5170, 0.5000118017196655},  // 5200 from there
    };
    // A 5-segment snake has length 30, so each case's length is 30 plus its extra. The scale
    // changes only when the wanted value differs from the current one by more than 0.005. That
    // rule keeps 1.0 at length 86 (difference 0.0049) and takes the new value at 87.
    for (const auto& c : cases) {
        me->setEatFoodCount(c.extraLength);
        s->updateMapScaleAndPositionWithMySnake(me);
        EXPECT_EQ(s->rootLayer()->xScale(), c.expectedScale) << me->length();
        EXPECT_EQ(s->rootLayer()->yScale(), c.expectedScale);
    }
    // Going from the 0.5 floor to length 30 and back ends at exactly 0.5, because lengths of 5201
    // and above want 0.5 itself.
    me->setEatFoodCount(20000);
    s->updateMapScaleAndPositionWithMySnake(me);
    me->setEatFoodCount(0);
    s->updateMapScaleAndPositionWithMySnake(me);
    me->setEatFoodCount(20000);
    s->updateMapScaleAndPositionWithMySnake(me);
    EXPECT_EQ(s->rootLayer()->xScale(), 0.5);
    const auto r = s->visibleRect();
    EXPECT_EQ(r, platform::makeRect(1000 - 1136, 2000 - 640, 2272, 1280));
    EXPECT_EQ(s->rootLayer()->position(), (Point{568 - 500, 320 - 1000}));
}

// The camera is not clamped at the world's corner: a head at (100, 100) gives a visible rect
// starting at (100 − 568, 100 − 320). The three screen-sized border sprites sit one screen width
// left of x = 0, at the diagonal, and one screen height below y = 0.
TEST_F(GameSceneTest, CameraAtTheCornerShowsTheBorder) {
    auto s = makeScene(GameModeInfinite);
    const auto& me = s->mySnake();
    me->bodyNodes().front()->setPosition({100, 100});
    s->updateMapScaleAndPositionWithMySnake(me);
    EXPECT_EQ(s->visibleRect(), platform::makeRect(-468, -220, 1136, 640));
    EXPECT_EQ(s->borderSprites()[0]->position(), (Point{-1136, 0}));
    EXPECT_EQ(s->borderSprites()[1]->position(), (Point{-1136, -640}));
    EXPECT_EQ(s->borderSprites()[2]->position(), (Point{0, -640}));
}

TEST_F(GameSceneTest, ScoreReportGoesToTheServerAndOnlyItsOutcomeIsLogged) {
    GameScene::setScoreReporter(nullptr);  // the real report through the server client
    std::vector<std::string> lines;
    platform::Log::setSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
    auto s = makeScene(GameModeInfinite);
    // update(0) notices the death that was already set and shows the end, which sends a report
    // through the server client.
    s->mySnake()->setDead(true);  // as the per-head check marks it
    s->update(0);
    ASSERT_TRUE(s->gameEndShow());
    // No game server listens in this test: the report fails and says so.
    auto logged = [&] {
        for (const auto& l : lines) {
            if (l.find("上报失败 ") != std::string::npos || l.find("上报成功") != std::string::npos) return true;
        }
        return false;
    };
    // Runs the main run loop until an outcome line is logged or the limit of 15 runs out. The sink
    // is then cleared so later tests do not write into lines.
    EXPECT_TRUE(platform::RunLoop::main().runUntil(logged, 15));
    platform::Log::setSink({});
}

// Positions, lengths, kills and ids of every snake, folded into one number.
uint64_t stateHash(const GameScene& s) {
    // Each value's 64-bit pattern is XORed into h, and h is then multiplied by the fixed odd
    // constant. The result therefore depends on snake order, on every node position to the bit,
    // and on the food count at the end.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](double v) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (const auto& snake : s.snakes()) {
        mix(double(snake->snakeId()));
        mix(double(snake->length()));
        mix(double(snake->kill()));
        for (const auto& node : snake->bodyNodes()) {
            mix(node->position().x);
            mix(node->position().y);
        }
    }
    mix(double(GameMapManager::sharedManager().foodCount()));
    return h;
}

// Each run resets the world, the random seed and the rank counter, so two runs of 600 frames must
// give the same hash. The pinned value also catches any change in game behaviour under this seed.
TEST_F(GameSceneTest, SeededGameIsTheSameEveryRun) {
    auto run = [&] {
        scenefixture::resetWorld();
        platform::Random::seed(20261214);
        GameScene::setRankFrameCounterForTesting(0);
        auto s = makeScene(GameModeInfinite);
        for (int i = 0; i < 600; ++i) {
            // A player who turns a little every second frame and boosts now and then.
            s->mySnake()->setDestDirection(std::fmod(i * 0.05, 2 * M_PI) - M_PI);
            s->mySnake()->setSpeedUp(i % 200 > 150);
            frame(*s);
        }
        return stateHash(*s);
    };
    const uint64_t first = run();
    EXPECT_EQ(run(), first);
    EXPECT_EQ(first, 16296009844567406644u) << "pinned state of the seeded game after 600 frames";
}

}  // namespace
