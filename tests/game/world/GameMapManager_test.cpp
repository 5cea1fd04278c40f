/*
 * Exercises the process-wide spatial grid from sharedManager(). The expected indexes show a
 * 4096-unit square world cut into 32-unit cells, 128 columns by 128 rows, with index row · 128 +
 * column. indexesForRect turns a padded rectangle into those indexes and clips it to the grid.
 * addSnakeNode and removeSnakeNode file trail points into per-phase buckets of each cell they
 * touch, and item sprites register themselves when they are made. clear() drops snakes, items and
 * every cell allocation, so all cells read as never used again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/world/GameMapManager.h"
#include "game/world/NodeSprite.h"
#include "tests/support/game/WorldFixture.h"

using platform::makeRect;

namespace {

// Builds a trail point that is not registered anywhere. The width sets the square it covers around
// (x, y), the phase picks the bucket it is filed under, and snakeId defaults to 1.
SnakeNodePtr point(double x, double y, double width, int64_t phase, int64_t snakeId = 1) {
    auto q = std::make_shared<SnakeNode>();
    q->setX(x);
    q->setY(y);
    q->setWidth(width);
    q->setFrameIndex(phase);
    q->setSnakeId(snakeId);
    return q;
}

}  // namespace

TEST(GameMapManager, CellIndexesTruncatePadAndIncludeTheFarEdge) {
    auto& grid = GameMapManager::sharedManager();
    using V = std::vector<int64_t>;
    // Each expected list runs column by column and, within a column, row by row: {30, 30, 4, 4}
    // spans columns 0–1 and rows 0–1, giving 0, 128, 1, 129. Corner (4095, 4095) is 127 · 128 +
    // 127 = 16383.
    struct Case {
        platform::Rect rect;
        double padding;
        V expected;
    } cases[] = {
        {makeRect(0, 0, 0, 0), 0, V{0}},
        {makeRect(4095, 4095, 0, 0), 0, V{16383}},
        {makeRect(30, 30, 4, 4), 0, V{0, 128, 1, 129}},
        {makeRect(0, 0, 64, 0), 0, V{0, 1, 2}},        // ends exactly at x = 64: column 2 listed
        {makeRect(-20, 40, 15, 0), 0, V{128}},         // −5/32 truncates to 0, not −1
        {makeRect(-60, 40, 20, 0), 0, V{}},            // ends at x = −40: no column
        {makeRect(4096, 40, 10, 0), 0, V{}},           // left edge at 4096: nothing
        {makeRect(4090, 40, 10, 0), 0, V{128 + 127}},  // left edge at 4090: column 127
        {makeRect(4000, 40, 100, 0), 10, V{124, 252, 125, 253, 126, 254, 127, 255}},
    };
    // In the padded case, 4000…4100 × 40 widens to 3990…4110 × 30…50. That is columns 124 to 127
    // once clipped, and rows 0 and 1.
    for (const auto& c : cases) {
        EXPECT_EQ(grid.indexesForRect(c.rect, c.padding), c.expected)
            << c.rect.origin.x << "," << c.rect.origin.y << " p" << c.padding;
    }
    // Collects the columns reached in the top row of a point padded by 100. 2000 / 32 − 3 is row
    // 59, the top of rows 59..65 covered by 1900…2100.
    auto columns = [&](double x) {
        V cols;
        for (int64_t cell : grid.indexesForRect(makeRect(x, 2000, 0, 0), 100))
            if (cell / 128 == 2000 / 32 - 3) cols.push_back(cell % 128);
        return cols;
    };
    // 116 ± 100 spans 16…216, which is columns 0 to 6 since 216 / 32 = 6.75. At 190 the right edge
    // 290 just passes 9 · 32 = 288, which adds column 9.
    EXPECT_EQ(columns(116), (V{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(columns(150), (V{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(columns(190), (V{2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(GameMapManager, NonFiniteRectanglesSaturateInsteadOfOverflowing) {
    auto& grid = GameMapManager::sharedManager();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN origin or NaN padding gives no cells, and so does an infinite left edge.
    EXPECT_TRUE(grid.indexesForRect(makeRect(nan, 0, 10, 10), 0).empty());
    EXPECT_TRUE(grid.indexesForRect(makeRect(0, 0, 10, 10), nan).empty());
    EXPECT_TRUE(grid.indexesForRect(makeRect(inf, 0, 10, 10), 0).empty());
    EXPECT_TRUE(grid.indexesForRect(makeRect(-inf, 0, 10, 0), 0).empty());  // its right edge is −inf too
    // Huge finite or infinite extents clamp to the grid: one row of 128 columns, or all 16384
    // cells.
    EXPECT_EQ(grid.indexesForRect(makeRect(0, 0, 1e300, 0), 0).size(), 128u);
    EXPECT_EQ(grid.indexesForRect(makeRect(-1e300, -1e300, inf, inf), 0).size(), 16384u);

    // A trail point with a broken width or phase reaches no cell and breaks nothing.
    grid.addSnakeNode(point(100, 100, nan, 0));
    grid.addSnakeNode(point(100, 100, 35, 7));
    grid.addSnakeNode(point(100, 100, inf, 0));
    // The safe-spawn check at the same spot still passes, so none of these three points was filed
    // in any cell.
    EXPECT_TRUE(grid.safeForHeadPos({100, 100}));
}

TEST(GameMapManager, TrailPointsSitInTheirPhaseBucketOfEveryCellTheyTouch) {
    auto& grid = GameMapManager::sharedManager();
    auto q = point(48, 48, 35, 3);  // square 30.5 … 65.5: columns and rows 0..2
    grid.addSnakeNode(q);
    int cells = 0;
    // Counts the cells that have ever been used; each must hold the point in bucket 3 only.
    for (int64_t i = 0; i < GameMapManager::kCellCount; ++i) {
        if (const auto* cell = grid.snakeNodeCell(i)) {
            ++cells;
            EXPECT_EQ((*cell)[3].size(), 1u);
            EXPECT_TRUE((*cell)[0].empty());
        }
    }
    EXPECT_EQ(cells, 9);

    grid.removeSnakeNode(q);
    ASSERT_NE(grid.snakeNodeCell(0), nullptr);  // used and empty, not "EMPTY"
    EXPECT_TRUE((*grid.snakeNodeCell(0))[3].empty());
    grid.removeSnakeNode(point(3000, 3000, 35, 0));  // cells never used: nothing happens
    EXPECT_EQ(grid.snakeNodeCell(93 * 128 + 93), nullptr);

    // The safe-spawn test remembers used cells until clear.
    EXPECT_FALSE(grid.safeForHeadPos({150, 150}));
    // (150, 150) is judged unsafe even though the point was removed and lay only in columns 0–2.
    // (300, 300) is far enough away to see none of those cells.
    EXPECT_TRUE(grid.safeForHeadPos({300, 300}));
    grid.clear();
    EXPECT_TRUE(grid.safeForHeadPos({150, 150}));
}

TEST(GameMapManager, ItemsCountEvenWhenOutsideEveryCellAndClearForgetsEverything) {
    worldtest::installSkins(2);
    auto& grid = GameMapManager::sharedManager();
    auto layer = worldtest::makeLayer();
    // Making an item registers it. foodCount rises even for the item at (−100, −100), which
    // indexesForRect places in no cell.
    auto inside = NodeSprite::makeFoodWithColor(1, {40, 40}, layer);
    auto outside = NodeSprite::makeFoodWithColor(1, {-100, -100}, layer);
    EXPECT_EQ(grid.foodCount(), 2);
    ASSERT_NE(grid.nodeCell(129), nullptr);
    EXPECT_EQ(grid.nodeCell(129)->size(), 1u);  // 32 … 48 in column 1 and row 1 only
    EXPECT_EQ(grid.nodeCell(0), nullptr);
    // Removing an item that is outside every cell still lowers the count. The cell that was used
    // stays allocated but empty.
    grid.removeNodeSprite(outside);
    grid.removeNodeSprite(inside);
    EXPECT_EQ(grid.foodCount(), 0);
    EXPECT_NE(grid.nodeCell(129), nullptr);
    EXPECT_TRUE(grid.nodeCell(129)->empty());

    auto snake = worldtest::placeSnake(layer, 5, 2000, 2000, 0);
    NodeSprite::makeFoodWithColor(1, {40, 40}, layer);
    EXPECT_EQ(grid.snakeWithId(snake->snakeId()), snake);
    // After clear, both cell tables must read nullptr everywhere, not just empty.
    grid.clear();
    EXPECT_EQ(grid.foodCount(), 0);
    EXPECT_EQ(grid.snakeCount(), 0u);
    for (int64_t i = 0; i < GameMapManager::kCellCount; ++i) {
        ASSERT_EQ(grid.snakeNodeCell(i), nullptr);
        ASSERT_EQ(grid.nodeCell(i), nullptr);
    }
    // Indexes out of range on either side also read as nullptr.
    EXPECT_EQ(grid.snakeNodeCell(-1), nullptr);
    EXPECT_EQ(grid.nodeCell(16384), nullptr);
}

TEST(GameMapManager, AddSnakeReplacesAnEntryWithTheSameId) {
    worldtest::installSkins(2);
    auto& grid = GameMapManager::sharedManager();
    auto layer = worldtest::makeLayer();
    auto a = worldtest::placeSnake(layer, 5, 1000, 1000, 0);
    auto b = worldtest::placeSnake(layer, 5, 3000, 3000, 0);
    // Registering a second snake under a shared id swaps the table entry. The trail points of both
    // snakes stay filed, so both spots stay unsafe.
    b->setSnakeId(a->snakeId());
    grid.addSnake(b);
    EXPECT_EQ(grid.snakeWithId(a->snakeId()), b);
    EXPECT_FALSE(grid.safeForHeadPos({1000, 1000}));
    EXPECT_FALSE(grid.safeForHeadPos({3000, 3000}));
    // Removing b clears the id, which leaves no entry for a either.
    grid.removeSnake(b);
    EXPECT_EQ(grid.snakeWithId(a->snakeId()), nullptr);
}

TEST(GameMapManager, SnakesListsTheRegisteredOnesByIdUntilTheyLeave) {
    worldtest::installSkins(2);
    auto& grid = GameMapManager::sharedManager();
    auto layer = worldtest::makeLayer();
    std::vector<SnakePtr> made;
    for (int i = 0; i < 12; ++i) made.push_back(worldtest::placeSnake(layer, 5, 300 + 300.0 * i, 1000, 0));
    // snakes() must return the other ten in creation order, with the removed ones simply gone.
    grid.removeSnake(made[4]);
    grid.removeSnake(made[9]);
    std::vector<SnakePtr> expected = made;
    expected.erase(expected.begin() + 9);
    expected.erase(expected.begin() + 4);
    EXPECT_EQ(grid.snakes(), expected);
    grid.clear();
    EXPECT_TRUE(grid.snakes().empty());
}
