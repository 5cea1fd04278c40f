/*
 * Drives GameMapManager::checkCollisionAndPerformAIWithSnakeNode on one head point at a time and
 * checks what it does. It covers border and contact deaths with credit to the killer, eating with
 * item removal, the flight animation, and food replenishment. For computer snakes it also covers
 * steering and boost. The fixture installs three skins and a fresh layer, places 5-segment snakes
 * through the world fixture, and adds lone trail points of other snakes to set up contacts. Cases
 * that loop clear the shared grid before the next case so earlier snakes and items cannot
 * interfere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/world/GameMapManager.h"
#include "game/world/NodeSprite.h"
#include "game/world/Snake.h"
#include "platform/sprite/Scene.h"
#include "tests/support/game/WorldFixture.h"

using platform::Point;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTenDegrees = 0.17453292519943295;

class PerHeadCheck : public ::testing::Test {
protected:
    void SetUp() override {
        worldtest::installSkins(3);
        layer = worldtest::makeLayer();
    }

    GameMapManager& grid() { return GameMapManager::sharedManager(); }

    // Moves a snake's head point, keeping its registration right.
    void setHead(const SnakePtr& s, double x, double y) {
        const auto& h = s->bodyData().front();
        // The point is unfiled before it moves because removal works from the point's position.
        // Moving it first would leave it filed in its old cells.
        grid().removeSnakeNode(h);
        h->setX(x);
        h->setY(y);
        grid().addSnakeNode(h);
    }

    // A lone trail point of another snake, registered at a place and phase.
    SnakeNodePtr addPoint(const SnakePtr& owner, double x, double y, int64_t phase) {
        auto q = std::make_shared<SnakeNode>();
        q->setX(x);
        q->setY(y);
        q->setWidth(35);
        q->setFrameIndex(phase);
        // Without an owner the point carries id 999, which serves as an id with no snake in the
        // table.
        q->setSnakeId(owner ? owner->snakeId() : 999);
        grid().addSnakeNode(q);
        return q;
    }

    void check(const SnakePtr& s) { grid().checkCollisionAndPerformAIWithSnakeNode(s->bodyData().front()); }

    // snakeAt places a 5-segment snake. other() places each extra snake 100 lower at x = 3500,
    // heading π, away from the heads tested near 2000, so only points added by addPoint bring it
    // into contact.
    SnakePtr snakeAt(double x, double y, double heading = 0) { return worldtest::placeSnake(layer, 5, x, y, heading); }
    // Another snake far away whose points can be met through single added points.
    SnakePtr other() { return snakeAt(3500, 3500 - 100 * static_cast<double>(++others), kPi); }

    platform::sprite::NodePtr layer;
    int others = 0;
};

}  // namespace

TEST_F(PerHeadCheck, TheBorderKillsWithinHalfTheHeadsWidth) {
    struct Case {
        double x, y;
        bool dies;
    } cases[] = {
        {17.6875, 2000, false}, {17.6, 2000, true},  {4078.3125, 2000, false}, {4078.4, 2000, true}, {2000, 17.6, true},
        {2000, 4078.4, true},   {2000, 2000, false}, {-30, 2000, false},  // far outside: |x| is not below r
    };
    // A head dies when a coordinate is within r = 17.6875 of an edge: 17.6 dies and 17.6875 lives,
    // and the far limit is 4096 − 17.6875 = 4078.3125. Border deaths credit no snake, so the
    // killer id is −1.
    for (const auto& c : cases) {
        auto s = snakeAt(2000, 2000);
        s->setUseAI(false);
        setHead(s, c.x, c.y);
        check(s);
        EXPECT_EQ(s->dead(), c.dies) << c.x << "," << c.y;
        EXPECT_EQ(s->killBySnakeId(), -1);
        grid().clear();
    }
}

TEST_F(PerHeadCheck, ContactNeedsTheSamePhaseAndAStrictlySmallerDistance) {
    // r = 35.375 / 2 and the other snake's width 35.375: the limit is 25.375.
    struct Case {
        double distance;
        int64_t phaseShift;
        bool dies;
    } cases[] = {{25.37, 0, true}, {25.375, 0, false}, {5, 1, false}, {0, 4, false}};
    // A point 5 away but one phase off, or right on the head but four phases off, is ignored;
    // phases wrap modulo 5.
    for (const auto& c : cases) {
        auto s = snakeAt(2000, 2000);
        s->setUseAI(false);
        auto o = other();
        const int64_t phase = s->bodyData().front()->frameIndex();
        addPoint(o, 2000 + c.distance, 2000, (phase + c.phaseShift) % 5);
        check(s);
        EXPECT_EQ(s->dead(), c.dies) << c.distance;
        // A kill records the other snake's id on the victim and adds one to the other snake's kill
        // count.
        EXPECT_EQ(s->killBySnakeId(), c.dies ? o->snakeId() : -1);
        EXPECT_EQ(o->kill(), c.dies ? 1 : 0);
        grid().clear();
    }
}

TEST_F(PerHeadCheck, OwnBodyDeadSnakesAndUnknownSnakesNeverKill) {
    auto s = snakeAt(2000, 2000);
    s->setUseAI(false);
    const int64_t phase = s->bodyData().front()->frameIndex();
    addPoint(s, 2001, 2000, phase);        // its own
    addPoint(nullptr, 2002, 2000, phase);  // a snake missing from the table
    auto dead = other();
    dead->setDead(true);
    addPoint(dead, 2003, 2000, phase);
    // None of the three same-phase points kills: the snake's own body, an id with no snake, and a
    // dead snake's point.
    check(s);
    EXPECT_FALSE(s->dead());

    // A head whose snake is not in the table is left alone.
    auto stray = std::make_shared<SnakeNode>();
    stray->setSnakeId(12345);
    stray->setX(1);
    stray->setY(1);
    grid().checkCollisionAndPerformAIWithSnakeNode(stray);
    // A stray head or a nullptr only has to return without failing.
    grid().checkCollisionAndPerformAIWithSnakeNode(nullptr);
}

TEST_F(PerHeadCheck, HeadToHeadTheFirstCheckedDiesAndTheOtherIsCredited) {
    auto a = snakeAt(2000, 2000, 0);
    auto b = snakeAt(2010, 2000, kPi);
    a->setUseAI(false);
    b->setUseAI(false);
    // The heads are 10 apart in the same phase, so each is in contact with the other.
    ASSERT_EQ(a->bodyData().front()->frameIndex(), b->bodyData().front()->frameIndex());
    check(a);
    // By the time b is checked, a is already dead, and dead snakes never kill, so b survives and
    // gets the credit.
    check(b);
    EXPECT_TRUE(a->dead());
    EXPECT_EQ(a->killBySnakeId(), b->snakeId());
    EXPECT_FALSE(b->dead());
    EXPECT_EQ(b->kill(), 1);
    EXPECT_EQ(a->kill(), 0);
}

TEST_F(PerHeadCheck, EatingReachDependsOnTheItemsSize) {
    const double r = 35.375 / 2;
    struct Case {
        int64_t type;
        double distance;
        bool eaten;
        int64_t units;
    } cases[] = {
        {NodeSpriteTypeFood, r + 38 - 0.001, true, 1},
        {NodeSpriteTypeFood, r + 38, false, 0},
        {NodeSpriteTypeWreck, r + 42 - 0.001, true, 3},
        {NodeSpriteTypeWreck, r + 42, false, 0},
    };
    // The reach is strict and differs by type. Food within r + 38 gives one unit, and wreck within
    // r + 42 gives three.
    for (const auto& c : cases) {
        auto s = snakeAt(2000, 2000);
        s->setUseAI(false);
        // Straight behind the head, out of every cone.
        auto item = NodeSprite::makeNodeSpriteWithType(c.type, 1, {2000 - c.distance, 2000}, layer);
        // The 600 extra items keep the count above 511 after eating, so no replacement is made and
        // the count just drops by one.
        for (int i = 0; i < 600; ++i) NodeSprite::makeFoodWithColor(1, {3000, 3000}, layer);
        check(s);
        EXPECT_EQ(s->eatFoodCount(), c.units) << c.distance;
        // An eaten item runs its fly-to-head action and leaves every cell its frame covers.
        EXPECT_EQ(item->hasActions(), c.eaten);
        EXPECT_EQ(grid().foodCount(), c.eaten ? 600 : 601);
        if (c.eaten) {
            for (int64_t cell : grid().indexesForRect(item->frame(), 0)) {
                const auto* list = grid().nodeCell(cell);
                EXPECT_EQ(std::count(list->begin(), list->end(), item), 0);
            }
        }
        grid().clear();
    }
}

TEST_F(PerHeadCheck, GrowingDuringTheCheckLeavesTheHeadPointReadable) {
    // 13 segments fill the trail's storage (61 of 64 places): growth moves it, and with it
    // the slot the caller passed the head point from.
    auto s = worldtest::placeSnake(layer, 13, 2000, 2000, 0);
    // With six units already held, eating the one food makes the snake grow during the check, to
    // 14 segments.
    s->setEatFoodCount(6);
    NodeSprite::makeFoodWithColor(1, {2010, 2000}, layer);
    worldtest::scriptRandom({0, 100000, 900000});  // new food far away; no random turn
    grid().checkCollisionAndPerformAIWithSnakeNode(s->bodyData().front());
    EXPECT_EQ(s->bodyNodes().size(), 14u);
    EXPECT_EQ(s->destDirection(), 0);  // the steering still ran, from the same head
}

TEST_F(PerHeadCheck, EatenItemsFlyToTheHeadAndLeaveTheScene) {
    auto scene = platform::sprite::Scene::create({1136, 640});
    scene->addChild(layer);
    auto s = snakeAt(2000, 2000);
    s->setUseAI(false);
    auto food = NodeSprite::makeFoodWithColor(1, {2010, 2000}, layer);
    check(s);
    // The 10-unit flight is halfway after 0.1 s. It ends on the head after 0.2 s, when the item is
    // removed from the scene.
    scene->update(0.1);
    EXPECT_NEAR(food->position().x, 2005, 1e-9);
    scene->update(0.1);
    EXPECT_EQ(food->position(), (Point{2000, 2000}));
    EXPECT_EQ(food->parent(), nullptr);
}

TEST_F(PerHeadCheck, FoodIsReplenishedWhileTheCountIsAtMost511) {
    struct Case {
        int nearby;
        int total;
        int64_t after;
    } cases[] = {{1, 512, 512}, {1, 600, 599}, {3, 512, 512}, {3, 513, 512}};
    // Replenishment happens per eaten item: after each removal, one food is added if the count is
    // 511 or less. With 513 and three eaten, the count goes 512, then 511 → 512, then 511 → 512.
    for (const auto& c : cases) {
        auto s = snakeAt(2000, 2000);
        s->setUseAI(false);
        for (int i = 0; i < c.nearby; ++i) NodeSprite::makeFoodWithColor(1, {1990.0 - i, 2000}, layer);
        for (int i = c.nearby; i < c.total; ++i) NodeSprite::makeFoodWithColor(1, {100, 3900}, layer);
        // New food lands far from the head.
        worldtest::scriptRandom({0, 100000, 900000});
        check(s);
        EXPECT_EQ(grid().foodCount(), c.after) << c.nearby << "/" << c.total;
        // Every nearby item is eaten, whatever the total.
        EXPECT_EQ(s->eatFoodCount(), c.nearby);
        grid().clear();
    }
}

TEST_F(PerHeadCheck, TheEatingScanMeetsFoodAddedDuringTheWalk) {
    // Head and new food in the middle of the world: x = 20 + 4036 · 0.5 = 2038.
    auto s = snakeAt(2038, 2038);
    s->setUseAI(false);
    for (int i = 0; i < 5; ++i) NodeSprite::makeFoodWithColor(1, {2030.0 + i, 2040}, layer);
    for (int i = 5; i < 512; ++i) NodeSprite::makeFoodWithColor(1, {100, 3900}, layer);
    // The first replenishment lands on the head, every later one far away.
    worldtest::scriptRandom({0, 500000, 500000, 0, 100000, 900000});
    // Eating the first of the five brings 512 down to 511, so food is added on the head at (2038,
    // 2038). The scan still reaches that new item, giving six units and ending at 512.
    check(s);
    EXPECT_EQ(s->eatFoodCount(), 6);  // the five items and the one added on the head
    // The snake is still 5 segments long after six units.
    EXPECT_EQ(s->bodyNodes().size(), 5u);
    EXPECT_EQ(grid().foodCount(), 512);
    for (int64_t cell : grid().indexesForRect(platform::makeRect(2000, 2000, 80, 80), 0)) {
        if (const auto* list = grid().nodeCell(cell)) {
            EXPECT_TRUE(list->empty()) << cell;
        }
    }
}

TEST_F(PerHeadCheck, ComputerSteeringTurnsAwayFromTheBorderFirst) {
    struct Case {
        double x, y;
        uint32_t jitterDraw;
        double base;
    } cases[] = {
        {50, 50, 500000, 0},             // the x rule comes first
        {3999, 50, 500000, kPi},         //
        {2000, 90, 500000, kPi / 2},     //
        {2000, 4000, 500000, -kPi / 2},  //
        {3999, 2000, 999999, kPi},       // π + 10° wraps to 10° − π
    };
    for (const auto& c : cases) {
        auto s = snakeAt(2000, 2000);
        s->setEatFoodCount(3);
        s->setSpeedUp(true);
        setHead(s, c.x, c.y);
        worldtest::scriptRandom({c.jitterDraw});
        check(s);
        // Jitter is −10° + 20° · float(draw / 1000000). A draw of 500000 gives none, and 999999
        // gives almost +10°.
        const double jitter = -kTenDegrees + 2 * kTenDegrees * static_cast<double>(c.jitterDraw / 1000000.0f);
        double expected = c.base + jitter;
        // Only the upper wrap is needed, since every base is at most π and the jitter is at least
        // −10°.
        if (expected > kPi) expected -= 2 * kPi;
        EXPECT_EQ(s->destDirection(), expected) << c.x << "," << c.y;
        // Steering away from a border also cancels boost.
        EXPECT_FALSE(s->speedUp());
        EXPECT_FALSE(s->dead());
        grid().clear();
    }
}

TEST_F(PerHeadCheck, AThreatIsFledEvenWithAWreckPieceInSight) {
    struct Case {
        double threatX;
    } cases[] = {{2030}, {2085}};  // in the head's own cells, and in the widened ring
    for (const auto& c : cases) {
        auto s = snakeAt(2000, 2000, 0);
        s->setEatFoodCount(3);
        auto o = other();
        // The threat point lies straight ahead in the head's phase. Fleeing turns directly away
        // from it, to π, and takes priority over the wreck at 45°.
        addPoint(o, c.threatX, 2000, s->bodyData().front()->frameIndex());
        NodeSprite::makeNodeSpriteWithType(NodeSpriteTypeWreck, 1, {2050, 2050}, layer);
        check(s);
        EXPECT_FALSE(s->dead());
        EXPECT_EQ(s->destDirection(), kPi) << c.threatX;
        EXPECT_FALSE(s->speedUp());
        grid().clear();
    }
}

TEST_F(PerHeadCheck, WreckPiecesInTheConeAreChasedWithBoost) {
    auto s = snakeAt(2000, 2000, 0);
    s->setEatFoodCount(3);
    NodeSprite::makeNodeSpriteWithType(NodeSpriteTypeWreck, 1, {2000, 2070}, layer);  // 90°: outside the cone
    NodeSprite::makeNodeSpriteWithType(NodeSpriteTypeFood, 1, {2060, 2000}, layer);   // food is not chased
    NodeSprite::makeNodeSpriteWithType(NodeSpriteTypeWreck, 1, {2050, 2050}, layer);
    NodeSprite::makeNodeSpriteWithType(NodeSpriteTypeWreck, 1, {2070, 2070}, layer);  // farther
    // The nearer piece, at 45° and inside the cone, is chosen. With food units to spend, the snake
    // boosts toward it.
    check(s);
    EXPECT_EQ(s->destDirection(), kPi / 4);
    EXPECT_TRUE(s->speedUp());

    // A 5-segment snake without food units cannot boost toward it.
    auto poor = snakeAt(1000, 1000, 0);
    NodeSprite::makeNodeSpriteWithType(NodeSpriteTypeWreck, 1, {1050, 1050}, layer);
    // The direction is still set to π/4; only the boost is refused.
    check(poor);
    EXPECT_EQ(poor->destDirection(), kPi / 4);
    EXPECT_FALSE(poor->speedUp());
}

TEST_F(PerHeadCheck, WanderingTurnsOnAboutOneFrameInFifty) {
    auto s = snakeAt(2000, 2000, 0.5);
    // A draw of 500000 leaves the heading unchanged. A draw below 20000, one in fifty, makes a
    // turn.
    worldtest::scriptRandom({500000});
    check(s);
    EXPECT_EQ(s->destDirection(), 0.5);
    // The second draw sets the turn: −30° + 60° · 0.999999 = 30° · 0.999998, added to 0.5.
    worldtest::scriptRandom({19999, 999999});
    check(s);
    EXPECT_NEAR(s->destDirection(), 0.5 + 0.5235987755982988 * 0.999998, 1e-6);

    // The player's snake is never steered here.
    auto me = snakeAt(60, 60, 0.5);
    // At (60, 60) the border rule would steer a computer snake, yet the player's snake stays at
    // 0.5.
    me->setUseAI(false);
    check(me);
    EXPECT_EQ(me->destDirection(), 0.5);
}

TEST_F(PerHeadCheck, WideConesSeeEverythingButExactlyBehind) {
    auto s = snakeAt(2000, 2000, 0);
    s->setEyeDirectionOffset(kPi);
    s->setWreckEyeDirectionOffset(kPi);
    auto o = other();
    addPoint(o, 1930, 2000, s->bodyData().front()->frameIndex());  // exactly behind
    worldtest::scriptRandom({500000});
    // Even with the cones opened by π, a point exactly π off the heading is unseen. Only wandering
    // runs, and draw 500000 makes no turn.
    check(s);
    EXPECT_EQ(s->destDirection(), 0);  // not fled: wandered without turning
    addPoint(o, 1930, 2001, s->bodyData().front()->frameIndex());
    check(s);
    // One unit off the axis the point is seen and fled. The new direction points from the threat
    // to the head: atan2(2000 − 2001, 2000 − 1930).
    EXPECT_NEAR(s->destDirection(), std::atan2(-1, 70), 1e-12);
}
