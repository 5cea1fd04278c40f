/*
 * Tests Snake from the outside: the length and width tables, the factory that builds a snake on a
 * layer, one frame of movement, the food cost of boosting, growth, sprite rescaling, death, the
 * segment minimum, the id counter and how skins are chosen. Most tests install a skin catalogue
 * through the fixture, make a layer and place a snake, then drive move, eat, setSpeedUp or die and
 * read back the sprites and the shared GameMapManager grid. The grid, the skin catalogue, the log
 * sink and the snake id counter are process-wide, so tests clear the grid between cases and reset
 * the log sink when done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "game/world/GameMapManager.h"
#include "game/world/NodeSprite.h"
#include "game/world/Snake.h"
#include "platform/foundation/Log.h"
#include "services/config/ConfigHelper.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "tests/support/game/WorldFixture.h"

using platform::Point;

namespace {

// Halved in the tests below, it gives the quarter-turn offsets seen in sprite rotations.
constexpr double kHalfTurn = std::numbers::pi;

// Keeps only the layer children that cast to NodeSprite. The tests count dropped food and wreck
// this way, since a snake's own segment, head, tail and name sprites fail the cast, as the boost
// and death tests show.
std::vector<NodeSpritePtr> itemsIn(const platform::sprite::NodePtr& layer) {
    std::vector<NodeSpritePtr> items;
    for (const auto& child : layer->children())
        if (auto item = std::dynamic_pointer_cast<NodeSprite>(child)) items.push_back(item);
    return items;
}

// Routes the global log into this object for its lifetime. The destructor puts back an empty sink
// so that later logging does not write into a destroyed vector.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        platform::Log::setSink([this](platform::LogLevel, const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() { platform::Log::setSink({}); }
    bool contains(const std::string& text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST(Snake, LengthAndWidthTables) {
    struct Case {
        int64_t segments, eat, length;
    } lengths[] = {{5, 0, 30}, {6, 0, 36}, {250, 0, 1500}, {251, 0, 1512}, {500, 0, 4500}, {501, 3, 4521}};
    for (const auto& c : lengths) EXPECT_EQ(Snake::lengthWithBodyNodesCount(c.segments, c.eat), c.length);

    struct WidthCase {
        int64_t length;
        double width;
    } widths[] = {{0, 35.0},     {30, 35.375}, {36, 35.45000076293945}, {5199, 99.98750305175781},
                  {5200, 100.0}, {9999, 100.0}};
    for (const auto& c : widths) EXPECT_EQ(Snake::widthWithLength(c.length), c.width) << c.length;
}

// A replacement is made between frames and drawn before it first moves: its head, tail and
// name must already stand at its body, not at the world's origin.
TEST(Snake, ANewSnakesHeadTailAndNameStandAtItsBody) {
    worldtest::installSkins(std::vector<worldtest::SkinSpec>{{.id = 7, .tail = true}});
    auto snake = Snake::randomSnakeInGameLayer(worldtest::makeLayer(), false, 5, true, {2000, 2000});
    ASSERT_TRUE(snake && snake->tailNode());
    const auto head = snake->bodyNodes().front()->position();
    const auto last = snake->bodyNodes().back()->position();
    EXPECT_EQ(snake->headNode()->position(), head);
    EXPECT_EQ(snake->nameNode()->position().x, head.x);
    // The name sits half a body width above the head's centre.
    EXPECT_EQ(snake->nameNode()->position().y, head.y + snake->width() / 2);
    const auto tail = snake->tailNode()->position();
    EXPECT_LT(std::hypot(tail.x - last.x, tail.y - last.y), snake->width()) << "the tail ends the body";
}

TEST(Snake, ANewSnakeLiesStraightBehindItsHead) {
    // The skin's head anchor Y of 0.25 should reappear unchanged as the head node's anchor below.
    worldtest::installSkins(std::vector<worldtest::SkinSpec>{{.id = 7, .headAnchorY = 0.25}});
    auto layer = worldtest::makeLayer();
    auto snake = Snake::randomSnakeInGameLayer(layer, false, 5, false, {0, 0});
    ASSERT_TRUE(snake);
    EXPECT_EQ(snake->snakeId(), 1);
    EXPECT_EQ(snake->skin()->skinId(), 7);
    EXPECT_FALSE(snake->name().empty());
    EXPECT_TRUE(snake->useAI());
    EXPECT_EQ(snake->killBySnakeId(), -1);
    EXPECT_EQ(snake->direction(), snake->destDirection());
    EXPECT_GE(snake->direction(), -kHalfTurn);
    EXPECT_LT(snake->direction(), kHalfTurn);
    EXPECT_EQ(snake->length(), 30);
    EXPECT_EQ(snake->width(), 35.375);
    // The factory only builds the snake; adding it to the grid is left to the caller.
    EXPECT_EQ(GameMapManager::sharedManager().snakeCount(), 0u);  // not registered by the factory

    const auto& trail = snake->bodyData();
    // Four trail points per segment gap plus the head give 5·4 + 1 = 21 points, 5 units apart, so
    // segments stand 20 units apart.
    ASSERT_EQ(trail.size(), 21u);
    const double d = snake->direction();
    for (size_t i = 0; i < trail.size(); ++i) {
        // Exact equality holds only if every point is the head plus i whole steps; summing the
        // step one point at a time could differ in the last bit.
        EXPECT_EQ(trail[i]->x(), trail[0]->x() + (-5 * std::cos(d)) * static_cast<double>(i));
        EXPECT_EQ(trail[i]->frameIndex(), static_cast<int64_t>(i % 5));
        EXPECT_EQ(trail[i]->width(), 35.375);
        EXPECT_EQ(trail[i]->snakeId(), 1);
    }
    ASSERT_EQ(snake->bodyNodes().size(), 5u);
    // Each segment lies 0.0001 below the one before it, under the head at 102 and the name at 103.
    const double z[] = {101, 100.9999, 100.9998, 100.9997, 100.9996};
    for (size_t j = 0; j < 5; ++j) {
        const auto& seg = snake->bodyNodes()[j];
        EXPECT_EQ(seg->position(), (Point{trail[5 * j]->x(), trail[5 * j]->y()}));
        EXPECT_NEAR(seg->zPosition(), z[j], 1e-12);
        // Segment 0 is hidden because the head sprite covers it.
        EXPECT_EQ(seg->isHidden(), j == 0);
        EXPECT_EQ(seg->texture()->name(), j % 2 ? "body7_1" : "body7_0");
        EXPECT_EQ(seg->size().width, 35.375);
        EXPECT_EQ(seg->parent(), layer);
    }
    EXPECT_EQ(snake->headNode()->zPosition(), 102);
    EXPECT_EQ(snake->headNode()->anchorPoint(), (Point{0.5, 0.25}));
    // The head texture is scaled so its width matches the body width, 35.375 against 64.
    EXPECT_EQ(snake->headNode()->xScale(), 35.375 / 64);
    ASSERT_TRUE(snake->tailNode());
    EXPECT_EQ(snake->tailNode()->anchorPoint(), (Point{0.5, 1.0}));
    EXPECT_EQ(snake->nameNode()->zPosition(), 103);
    EXPECT_EQ(snake->nameNode()->fontName(), "ArialMT");
    EXPECT_EQ(snake->nameNode()->fontSize(), 25);
    EXPECT_EQ(snake->nameNode()->verticalAlignmentMode(), platform::sprite::Label::VerticalAlignment::Bottom);
    EXPECT_EQ(snake->nameNode()->text(), snake->name());
}

TEST(Snake, OneFrameMovesTheHeadAndPlacesHeadNameAndTail) {
    worldtest::installSkins(2);
    auto layer = worldtest::makeLayer();
    auto snake = worldtest::placeSnake(layer, 5, 2000, 2000, 0);
    snake->setDestDirection(kHalfTurn / 2);
    snake->move();
    // The turn toward π/2 is clamped to 10° (π/18) per frame.
    const double dir = 0.17453292519943295;  // turned by the limit
    EXPECT_EQ(snake->direction(), dir);
    const auto& trail = snake->bodyData();
    ASSERT_EQ(trail.size(), 21u);
    EXPECT_EQ(trail[0]->x(), 2000 + 5 * std::cos(dir));
    EXPECT_EQ(trail[0]->y(), 2000 + 5 * std::sin(dir));
    // The new head's phase comes from the point at count − 2 of the shortened trail.
    EXPECT_EQ(trail[0]->frameIndex(), 3);
    // The old point 19, at 2000 − 95, has become the last point, index 20.
    EXPECT_EQ(trail[20]->x(), 2000 - 5 * 19.0);

    const Point s0 = snake->bodyNodes()[0]->position(), s1 = snake->bodyNodes()[1]->position();
    EXPECT_EQ(s0, (Point{trail[0]->x(), trail[0]->y()}));
    EXPECT_EQ(snake->headNode()->position(), s0);
    // The head faces along the line from segment 1 to segment 0, less a quarter turn.
    EXPECT_EQ(snake->headNode()->zRotation(), std::atan2(s0.y - s1.y, s0.x - s1.x) - kHalfTurn / 2);
    EXPECT_EQ(snake->nameNode()->position(), (Point{s0.x, s0.y + 35.375 / 2}));
    const auto& last = snake->bodyNodes()[4];
    EXPECT_EQ(last->zRotation(), -kHalfTurn / 2);  // straight along +x
    // The tail sits half a width behind the last segment, on the side away from the head.
    EXPECT_EQ(snake->tailNode()->position(), (Point{last->position().x - 35.375 / 2, last->position().y}));
    EXPECT_NEAR(snake->tailNode()->zRotation(), kHalfTurn + kHalfTurn / 2, 1e-12);

    // Every point of the trail is registered with its current values.
    auto& grid = GameMapManager::sharedManager();
    // Each trail point must sit exactly once in the bucket for its phase in every cell its
    // width-sized square covers, so a move has to move points between cells, not only add them.
    for (const auto& q : trail) {
        const double h = q->width() / 2;
        for (int64_t cell :
             grid.indexesForRect(platform::makeRect(q->x() - h, q->y() - h, q->width(), q->width()), 0)) {
            const auto& bucket = (*grid.snakeNodeCell(cell))[q->frameIndex()];
            EXPECT_EQ(std::count(bucket.begin(), bucket.end(), q), 1);
        }
    }
}

TEST(Snake, HeadingsThatAreNotFiniteAreIgnored) {
    worldtest::installSkins(1);
    auto snake = worldtest::placeSnake(worldtest::makeLayer(), 5, 2000, 2000, 1.0);
    // Neither NaN nor infinity replaces the current destination of 1.0.
    snake->setDestDirection(std::numeric_limits<double>::quiet_NaN());
    snake->setDestDirection(std::numeric_limits<double>::infinity());
    EXPECT_EQ(snake->destDirection(), 1.0);
    snake->move();
    EXPECT_EQ(snake->direction(), 1.0);
    EXPECT_TRUE(std::isfinite(snake->bodyData()[0]->x()));
}

TEST(Snake, BoostingCostsAFoodUnitEveryNinthFrame) {
    worldtest::installSkins(2);
    auto layer = worldtest::makeLayer();
    auto& grid = GameMapManager::sharedManager();
    auto snake = worldtest::placeSnake(layer, 5, 2000, 2000, 0);

    snake->setSpeedUp(true);
    // Boost is refused when the snake has only the minimum 5 segments and no food unit to pay
    // with.
    EXPECT_FALSE(snake->speedUp());  // 5 segments and no food unit
    snake->setEatFoodCount(1);
    snake->setSpeedUp(true);
    ASSERT_TRUE(snake->speedUp());
    for (int frame = 1; frame <= 8; ++frame) snake->move();
    EXPECT_EQ(grid.foodCount(), 0);
    // While boosting, the head takes two 5-unit steps per frame.
    EXPECT_EQ(snake->bodyData()[0]->x(), 2000 + 8 * 10.0);  // two steps a frame
    const Point dropAt = snake->bodyNodes().back()->position();
    // On the ninth boosted frame one food unit is paid and dropped as food at the last segment's
    // position.
    snake->move();  // 9th
    EXPECT_EQ(snake->eatFoodCount(), 0);
    ASSERT_EQ(grid.foodCount(), 1);
    const auto items = itemsIn(layer);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->position(), dropAt);
    EXPECT_EQ(items[0]->type(), NodeSpriteTypeFood);
    EXPECT_EQ(items[0]->texture()->name(), "food" + std::to_string(snake->skin()->skinId()));
    for (int frame = 10; frame <= 17; ++frame) snake->move();
    EXPECT_TRUE(snake->speedUp());
    // At the next ninth frame there is neither food nor a spare segment, so boost switches off and
    // the drop counter returns to 0.
    snake->move();  // 18th: nothing left to pay with
    EXPECT_FALSE(snake->speedUp());
    EXPECT_EQ(grid.foodCount(), 1);
    EXPECT_EQ(snake->countForDropFood(), 0);
}

TEST(Snake, BoostingWithoutFoodUnitsGivesUpTheLastSegment) {
    worldtest::installSkins(2);
    auto layer = worldtest::makeLayer();
    auto& grid = GameMapManager::sharedManager();
    auto snake = worldtest::placeSnake(layer, 6, 2000, 2000, 0);
    EXPECT_EQ(snake->length(), 36);
    snake->setSpeedUp(true);
    ASSERT_TRUE(snake->speedUp());
    for (int frame = 1; frame <= 8; ++frame) snake->move();
    const Point dropAt = snake->bodyNodes().back()->position();
    const auto droppedSprite = snake->bodyNodes().back();
    // With no food unit the sixth segment is converted instead: its 6 length units become 1
    // dropped food plus 5 kept units, so the length goes from 36 to 35.
    snake->move();
    EXPECT_EQ(snake->bodyNodes().size(), 5u);
    EXPECT_EQ(snake->bodyData().size(), 21u);
    EXPECT_EQ(snake->eatFoodCount(), 5);
    EXPECT_EQ(snake->length(), 35);
    EXPECT_EQ(snake->eatFoodCountForIncreaseNode(), 6);
    // The surrendered segment sprite is detached from the layer.
    EXPECT_EQ(droppedSprite->parent(), nullptr);
    ASSERT_EQ(grid.foodCount(), 1);
    EXPECT_EQ(itemsIn(layer)[0]->position(), dropAt);
    // The given-up points left the grid: only the 21 remaining ones are registered.
    size_t registered = 0;
    // Counts every registration of this snake's points across all cells and compares it with the
    // cells the 21 remaining points cover; any stale registration of a dropped point would make
    // the totals differ.
    for (int64_t i = 0; i < GameMapManager::kCellCount; ++i)
        if (const auto* cell = grid.snakeNodeCell(i))
            for (const auto& bucket : *cell)
                for (const auto& q : bucket) registered += q->snakeId() == snake->snakeId();
    size_t expected = 0;
    for (const auto& q : snake->bodyData()) {
        const double h = q->width() / 2;
        expected += grid.indexesForRect(platform::makeRect(q->x() - h, q->y() - h, q->width(), q->width()), 0).size();
    }
    EXPECT_EQ(registered, expected);

    // The drop counter carries over when boosting stops and starts again.
    snake->setSpeedUp(false);
    snake->move();
    // Setting the counter to 8 makes the next boosted frame the ninth, so it drops food at once.
    snake->setCountForDropFood(8);
    snake->setSpeedUp(true);
    snake->move();
    EXPECT_EQ(grid.foodCount(), 2);
}

TEST(Snake, GrowthNeedsMoreThanTheThreshold) {
    worldtest::installSkins(2);
    struct Case {
        int64_t before;
        int64_t type;
        int64_t after;
        size_t segments;
    } cases[] = {
        {6, NodeSpriteTypeFood, 1, 6}, {4, NodeSpriteTypeWreck, 1, 6}, {6, NodeSpriteTypeWreck, 3, 6},
        {5, NodeSpriteTypeFood, 6, 5}, {3, NodeSpriteTypeWreck, 6, 5}, {0, 9, 3, 5},
    };
    for (const auto& c : cases) {
        auto layer = worldtest::makeLayer();
        auto snake = worldtest::placeSnake(layer, 5, 2000, 2000, 0);
        snake->setEatFoodCount(c.before);
        snake->eat(c.type);
        EXPECT_EQ(snake->eatFoodCount(), c.after) << c.before << "+" << c.type;
        EXPECT_EQ(snake->bodyNodes().size(), c.segments);
        // placeSnake registers each snake in the shared grid, so it is cleared before the next
        // case.
        GameMapManager::sharedManager().clear();
    }

    auto layer = worldtest::makeLayer();
    auto snake = worldtest::placeSnake(layer, 5, 2000, 2000, 0);
    const auto tail = snake->bodyData().back();
    snake->setEatFoodCount(6);
    snake->eat(NodeSpriteTypeFood);
    const auto& trail = snake->bodyData();
    // A new segment adds 5 trail points past the old tail.
    ASSERT_EQ(trail.size(), 26u);
    for (size_t k = 0; k < 5; ++k) {
        const auto& q = trail[21 + k];
        EXPECT_EQ(q->x(), tail->x() - 5.0 * static_cast<double>(k));  // the path grows by 20 units
        // Phases continue from the old tail's phase, modulo 5.
        EXPECT_EQ(q->frameIndex(), static_cast<int64_t>((tail->frameIndex() + 1 + k) % 5));
        // The single unit left after spending 6 of 7 gives length 31 for the width.
        EXPECT_EQ(q->width(), Snake::widthWithLength(31));  // one food unit left after growth
    }
    const auto& added = snake->bodyNodes()[5];
    EXPECT_FALSE(added->isHidden());
    // The added segment continues the z order, 0.0001 below its predecessor.
    EXPECT_EQ(added->zPosition(), snake->bodyNodes()[4]->zPosition() - 0.0001);
    EXPECT_EQ(added->position(), (Point{trail[25]->x(), trail[25]->y()}));
    EXPECT_EQ(added->parent(), layer);
    // Six segments give 36, plus the one unit left over: 37.
    EXPECT_EQ(snake->length(), 37);
}

TEST(Snake, ThresholdFollowsTheCostOfTheNextSegment) {
    worldtest::installSkins(1);
    auto snake = worldtest::placeSnake(worldtest::makeLayer(), 249, 2000, 2000, 0);
    EXPECT_EQ(snake->eatFoodCountForIncreaseNode(), 6);
    snake->setEatFoodCount(6);
    snake->eat(NodeSpriteTypeFood);
    EXPECT_EQ(snake->bodyNodes().size(), 250u);
    // The 250th segment grew at the 6-unit price; the next one is past 250, so the threshold
    // becomes 12.
    EXPECT_EQ(snake->eatFoodCountForIncreaseNode(), 12);
    EXPECT_EQ(snake->length(), 1501);
}

TEST(Snake, SpritesAreRescaledOnlyWhenTheWidthDriftsByMoreThanTwo) {
    worldtest::installSkins(1);
    auto snake = worldtest::placeSnake(worldtest::makeLayer(), 5, 2000, 2000, 0);
    // Length 190 gives width 37.375, exactly 2 above the 35.375 the sprites were made at, so they
    // keep their size.
    snake->setEatFoodCount(160);  // width 37.375: drift exactly 2, kept
    EXPECT_EQ(snake->bodyNodes()[3]->size().width, 35.375);
    // One more unit gives 37.3875, over the 2-unit margin, so every segment, head and tail is
    // rescaled to the current width.
    snake->setEatFoodCount(161);  // 37.3875: drift above 2
    EXPECT_EQ(snake->bodyNodes()[3]->size().width, snake->width());
    EXPECT_EQ(snake->headNode()->xScale(), snake->width() / 64);
    EXPECT_EQ(snake->tailNode()->xScale(), snake->width() / 64);
}

TEST(Snake, DeathLeavesOneWreckPiecePerSegmentAndRemovesTheSprites) {
    worldtest::installSkins(3);
    auto layer = worldtest::makeLayer();
    auto snake = worldtest::placeSnake(layer, 7, 2000, 2000, 0);
    // The test removes the snake from the grid itself before die.
    GameMapManager::sharedManager().removeSnake(snake);
    snake->die();
    EXPECT_TRUE(snake->dead());
    EXPECT_EQ(GameMapManager::sharedManager().foodCount(), 7);
    const auto items = itemsIn(layer);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(layer->children().size(), 7u);  // segments, head, tail and name are gone
    for (size_t j = 0; j < items.size(); ++j) {
        EXPECT_EQ(items[j]->type(), NodeSpriteTypeWreck);
        // Each wreck piece is drawn at half scale and placed within 20 units of its segment.
        EXPECT_EQ(items[j]->xScale(), 0.5);
        EXPECT_LE(std::fabs(items[j]->position().x - snake->bodyNodes()[j]->position().x), 20);
        EXPECT_LE(std::fabs(items[j]->position().y - snake->bodyNodes()[j]->position().y), 20);
        EXPECT_EQ(items[j]->texture()->name(), "wreck" + std::to_string(snake->skin()->skinId()) + "_0");
    }
    // die detaches the segment sprites but leaves the snake's segment list full.
    EXPECT_EQ(snake->bodyNodes().size(), 7u);  // the list keeps them
}

TEST(Snake, FewerThanFiveSegmentsAreRaisedToFive) {
    worldtest::installSkins(1);
    LogCapture log;
    for (int64_t n : {-3, 0, 1, 4}) {
        // Counts of 4 or fewer, including zero and negatives, are raised to 5 with a log line.
        auto snake = Snake::randomSnakeInGameLayer(worldtest::makeLayer(), false, n, false, {});
        EXPECT_EQ(snake->bodyNodes().size(), 5u) << n;
        EXPECT_EQ(snake->bodyData().size(), 21u);
        // move reads the first two and the last two segments, so fewer than five would not be
        // enough.
        snake->move();  // reads segments 0 and 1 and the last two
    }
    EXPECT_TRUE(log.contains("a snake needs 5 segments or more"));
}

TEST(Snake, IdsKeepCountingAcrossGames) {
    worldtest::installSkins(1);
    auto a = Snake::randomSnakeInGameLayer(worldtest::makeLayer(), false, 5, false, {});
    // Clearing the grid does not reset the id counter, so the next game's ids keep rising.
    GameMapManager::sharedManager().clear();
    auto b = Snake::randomSnakeInGameLayer(worldtest::makeLayer(), false, 5, false, {});
    EXPECT_EQ(a->snakeId(), 1);
    EXPECT_EQ(b->snakeId(), 2);
    // randomSnakeId hands out the next id, and in doing so uses it up.
    EXPECT_EQ(Snake::randomSnakeId(), 3);
}

TEST(SnakeSkins, ComputerSnakesPickByWeight) {
    // Skin 4 is not displayed, so its weight of 100 is left out of the total of 4.
    worldtest::installSkins({{.id = 1, .probability = 0},
                             {.id = 2, .probability = 1},
                             {.id = 3, .probability = 3},
                             {.id = 4, .display = false, .probability = 100}});
    struct Case {
        uint32_t number;  // r = 4 · number / 1e6
        int64_t skin;
    } cases[] = {{0, 1}, {1, 2}, {250000, 2}, {250001, 3}, {999999, 3}};
    for (const auto& c : cases) {
        worldtest::scriptRandom({c.number});
        EXPECT_EQ(Snake::randomSkinItem()->skinId(), c.skin) << c.number;
    }
}

TEST(SnakeSkins, WeightsThatQualifyNoSkinFallBackToAUniformPick) {
    worldtest::installSkins({{.id = 1, .probability = -1}, {.id = 2, .probability = -1}});
    LogCapture log;
    // With negative weights no skin qualifies: the first number is spent on the weighted draw, an
    // error is logged, and the second number picks skin 2 of the two.
    worldtest::scriptRandom({0, 5});
    EXPECT_EQ(Snake::randomSkinItem()->skinId(), 2);
    EXPECT_TRUE(log.contains("error : 不应到此处"));
}

TEST(SnakeSkins, ThePlayersSkinIsTheStoredChoiceOrARandomOwnedOne) {
    worldtest::installSkins({{.id = 1}, {.id = 2}, {.id = 3, .display = false}, {.id = 4, .display = false}});
    worldtest::loginUser("u1", "玩家", {3, 4});
    PrefUtils::setPrefWithKey(USE_SKIN_ID_KEY, 3, "u1");
    // A stored choice is kept when the account owns it, even though it is not displayed.
    EXPECT_EQ(Snake::mySkinItem()->skinId(), 3);
    PrefUtils::setPrefWithKey(USE_SKIN_ID_KEY, 2, "u1");
    EXPECT_EQ(Snake::mySkinItem()->skinId(), 2);
    PrefUtils::setPrefWithKey(USE_SKIN_ID_KEY, 99, "u1");  // not displayed nor owned
    worldtest::scriptRandom({1});
    // Id 99 is neither displayed nor owned, so the pick falls back to a random owned skin, and the
    // scripted 1 gives skin 4 of {3, 4}.
    EXPECT_EQ(Snake::mySkinItem()->skinId(), 4);

    auto me = Snake::randomSnakeInGameLayer(worldtest::makeLayer(), true, 5, false, {});
    // The player's snake takes the account's name and is not steered by the AI.
    EXPECT_EQ(me->name(), "玩家");
    EXPECT_FALSE(me->useAI());
}

TEST(SnakeSkins, EmptyListsFallBackInsteadOfCrashing) {
    LogCapture log;
    // No account and nothing owned: the first displayed skin.
    worldtest::installSkins({{.id = 5, .display = false}, {.id = 6}});
    // With no account nothing is owned, so the first displayed skin is used.
    EXPECT_EQ(Snake::mySkinItem()->skinId(), 6);
    // Nothing displayed: the player gets the catalogue's first, computer snakes pick from it.
    worldtest::installSkins({{.id = 8, .display = false}, {.id = 9, .display = false, .probability = 0}});
    ConfigHelper::resetForTesting();
    worldtest::installSkins({{.id = 8, .display = false}, {.id = 9, .display = false, .probability = 0}});
    EXPECT_EQ(Snake::mySkinItem()->skinId(), 8);
    worldtest::scriptRandom({999999});
    // With nothing displayed, computer snakes draw from the whole catalogue.
    EXPECT_EQ(Snake::randomSkinItem()->skinId(), 8);
    auto me = Snake::randomSnakeInGameLayer(worldtest::makeLayer(), true, 5, false, {});
    ASSERT_TRUE(me);
    // Without an account the player's snake has an empty name, and the missing ownership is
    // logged.
    EXPECT_TRUE(me->name().empty());
    EXPECT_TRUE(log.contains("owns no skin"));

    // A skin without body, head or wreck pictures draws plain squares at finite scales.
    ConfigHelper::resetForTesting();
    worldtest::installSkins({{.id = 1, .bodyTextures = 0, .tail = false, .wreckTextures = 0}});
    ConfigHelper::skinArr()[0]->setHeadTexture(nullptr);
    ConfigHelper::skinArr()[0]->setBodyTextureSize({0, 0});
    auto layer = worldtest::makeLayer();
    auto plain = worldtest::placeSnake(layer, 5, 2000, 2000, 0);
    EXPECT_EQ(plain->bodyNodes()[1]->texture(), nullptr);
    // Without a body texture the segment is sized to the body width directly, so its scale stays
    // finite.
    EXPECT_EQ(plain->bodyNodes()[1]->size().width, 35.375);
    EXPECT_EQ(plain->headNode()->size().width, 35.375);
    EXPECT_EQ(plain->tailNode(), nullptr);
    plain->move();
    GameMapManager::sharedManager().removeSnake(plain);
    plain->die();
    EXPECT_EQ(GameMapManager::sharedManager().foodCount(), 5);
    // Without wreck pictures the wreck pieces are plain squares 24 wide.
    for (const auto& item : itemsIn(layer)) EXPECT_EQ(item->size().width, 24);

    // No skin at all: no snake, no food, and the caller is told.
    ConfigHelper::resetForTesting();
    // With an empty catalogue the factories return null and log it instead of building anything.
    EXPECT_EQ(Snake::randomSnakeInGameLayer(layer, false, 5, false, {}), nullptr);
    EXPECT_EQ(NodeSprite::randomFoodInGameLayer(layer), nullptr);
    EXPECT_TRUE(log.contains("skin catalogue is empty"));
}
