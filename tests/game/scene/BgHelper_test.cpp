/*
 * Tests how BgHelper tiles the visible rectangle with 1136×640 background sprites kept in a
 * reusable pool, and how it stretches the background picture to one tile. It also covers the three
 * border sprites that fill whatever the view shows beyond a world whose edges lie at 0 and 4096 on
 * both axes. The fixture clears TextureHelper's test texture before and after each test, so a test
 * sees the bundled picture unless it installs its own.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "game/scene/BgHelper.h"
#include "game/scene/TextureHelper.h"

using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::sprite::Node;
using platform::sprite::SpritePtr;
using platform::sprite::Texture;

namespace {

class BgHelperTest : public ::testing::Test {
protected:
    void SetUp() override { TextureHelper::setTextureOfBgForTesting(nullptr); }
    void TearDown() override { TextureHelper::setTextureOfBgForTesting(nullptr); }
    std::shared_ptr<Node> layer = Node::create();
    std::vector<SpritePtr> tiles;
};

struct TileCase {
    Rect rect;
    std::vector<Point> placed;  // in pool order: columns outer, rows inner
};

TEST_F(BgHelperTest, TilesCoverTheRectangleColumnByColumn) {
    const TileCase cases[] = {
        // Far edges on a tile boundary still take the next column and row.
        {makeRect(0, 0, 1136, 640), {{0, 0}, {0, 640}, {1136, 0}, {1136, 640}}},
        // Negative origins step one further out; -1136 exactly gives column -2, and the far
        // edge at -1036 truncates to column 0.
        {makeRect(-1136, 10, 100, 10), {{-2272, 0}, {-1136, 0}, {0, 0}}},
        // The far column is truncated toward zero: a right edge at -100 is column 0.
        {makeRect(-500, 100, 400, 100), {{-1136, 0}, {0, 0}}},
        {makeRect(-468, -220, 1136, 640), {{-1136, -640}, {-1136, 0}, {0, -640}, {0, 0}}},
        {makeRect(3000, 3800, 100, 100), {{2272, 3200}, {2272, 3840}}},
    };
    // Worked example for the last case: x 3000..3100 lies in column 2 (2272), and y 3800..3900
    // spans rows 5 and 6 (3200 and 3840), giving two tiles.
    for (const auto& c : cases) {
        // A fresh pool per case makes its size equal the number of tiles that rectangle needs.
        std::vector<SpritePtr> pool;
        BgHelper::setBgWithBgLayer(layer, pool, c.rect);
        ASSERT_EQ(pool.size(), c.placed.size()) << c.rect.origin.x << "," << c.rect.origin.y;
        for (size_t i = 0; i < pool.size(); ++i) {
            EXPECT_EQ(pool[i]->position(), c.placed[i]) << "tile " << i << " of rect at " << c.rect.origin.x;
            // Each placed tile is anchored at its lower-left corner, lies below the border (z 1)
            // and is a child of the layer.
            EXPECT_EQ(pool[i]->anchorPoint(), (Point{0, 0}));
            EXPECT_EQ(pool[i]->zPosition(), 0);
            EXPECT_EQ(pool[i]->parent(), layer);
        }
    }
}

TEST_F(BgHelperTest, PoolOnlyGrowsAndParksWhatItDoesNotNeed) {
    BgHelper::setBgWithBgLayer(layer, tiles, makeRect(0, 0, 1136, 640));
    ASSERT_EQ(tiles.size(), 4u);
    auto first = tiles[0];
    // x 100..2372 covers columns 0 to 2 and y 100..1380 covers rows 0 to 2, so nine tiles. The
    // first four sprites are reused as the same objects.
    BgHelper::setBgWithBgLayer(layer, tiles, makeRect(100, 100, 2272, 1280));  // zoomed out: 3 × 3
    ASSERT_EQ(tiles.size(), 9u);
    EXPECT_EQ(tiles[0], first) << "tiles are reused in index order";
    EXPECT_EQ(layer->children().size(), 9u);

    // One tile suffices here. The other eight stay in the pool and in the layer but move to
    // kTileParking instead of being removed.
    BgHelper::setBgWithBgLayer(layer, tiles, makeRect(10, 10, 100, 100));
    ASSERT_EQ(tiles.size(), 9u);
    EXPECT_EQ(tiles[0]->position(), (Point{0, 0}));
    for (size_t i = 1; i < tiles.size(); ++i) EXPECT_EQ(tiles[i]->position(), BgHelper::kTileParking);
    EXPECT_EQ(layer->children().size(), 9u);
}

TEST_F(BgHelperTest, TileStretchesAnyPictureToOneTileAndSurvivesAnEmptyOne) {
    // A 568×320 picture needs a scale of 2 on both axes to fill a 1136×640 tile.
    TextureHelper::setTextureOfBgForTesting(std::make_shared<const Texture>(Size{568, 320}, "bg"));
    BgHelper::setBgWithBgLayer(layer, tiles, makeRect(0, 0, 10, 10));
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_DOUBLE_EQ(tiles[0]->xScale(), 2.0);
    EXPECT_DOUBLE_EQ(tiles[0]->yScale(), 2.0);

    // A picture of no size must not turn into an infinite or NaN scale.
    TextureHelper::setTextureOfBgForTesting(std::make_shared<const Texture>(Size{0, 0}, "bg"));
    std::vector<SpritePtr> pool;
    BgHelper::setBgWithBgLayer(layer, pool, makeRect(0, 0, 10, 10));
    ASSERT_EQ(pool.size(), 1u);
    EXPECT_TRUE(std::isfinite(pool[0]->xScale()));
    EXPECT_TRUE(std::isfinite(pool[0]->yScale()));
}

TEST_F(BgHelperTest, TheBundledPictureIsOneTileInSize) {
    auto texture = TextureHelper::textureOfBg();
    ASSERT_TRUE(texture);
    ASSERT_TRUE(texture->image()) << "resources/images/bg.png is readable";
    // The same pointer on a second call shows that the texture is cached.
    EXPECT_EQ(texture, TextureHelper::textureOfBg()) << "made once and shared";
    BgHelper::setBgWithBgLayer(layer, tiles, makeRect(0, 0, 10, 10));
    EXPECT_DOUBLE_EQ(tiles[0]->size().width, 1136);
    EXPECT_DOUBLE_EQ(tiles[0]->size().height, 640);
}

struct BorderCase {
    const char* name;
    Rect rect;
    double scale;
    Point expected[3];
};

TEST_F(BgHelperTest, BorderTakesOneOfNineCases) {
    std::vector<SpritePtr> border;
    // Setup parks all three sprites at kTileParking, while updates park unneeded ones at
    // kBorderParking. The sprites are untextured, flat-coloured and drawn above the tiles.
    BgHelper::setupBorderWidthBgLayer(layer, border);
    ASSERT_EQ(border.size(), 3u);
    for (const auto& b : border) {
        EXPECT_FALSE(b->texture());
        EXPECT_EQ(b->color(), platform::graphics::Color::rgb(118, 28, 27));
        EXPECT_EQ(b->baseSize(), (Size{1136, 640}));
        EXPECT_EQ(b->anchorPoint(), (Point{0, 0}));
        EXPECT_EQ(b->zPosition(), 1);
        EXPECT_EQ(b->position(), BgHelper::kTileParking);
        EXPECT_EQ(b->parent(), layer);
    }

    const Point P = BgHelper::kBorderParking;
    // At map scale 0.5 the view, and each border sprite, doubles to 2272×1280.
    const double W = 1136, H = 640;     // at scale 1
    const double W2 = 2272, H2 = 1280;  // at scale 0.5
    const BorderCase cases[] = {
        {"left+bottom", makeRect(-468, -220, W, H), 1.0, {{-W, 0}, {-W, -H}, {0, -H}}},
        {"left", makeRect(-10, 500, W, H), 1.0, {{-W, 500}, P, P}},
        {"left+top", makeRect(-10, 3500, W, H), 1.0, {{-W, 4096 - H}, {-W, 4096}, {0, 4096}}},
        {"bottom", makeRect(700, -1, W, H), 1.0, {{700, -H}, P, P}},
        {"inside", makeRect(0, 0, W, H), 1.0, {P, P, P}},
        {"inside at the far edges", makeRect(4096 - W, 4096 - H, W, H), 1.0, {P, P, P}},
        {"top", makeRect(700, 3500, W, H), 1.0, {{700, 4096}, P, P}},
        {"right+bottom", makeRect(3500, -5, W2, H2), 0.5, {{4096 - W2, -H2}, {4096, -H2}, {4096, 0}}},
        {"right", makeRect(3500, 700, W2, H2), 0.5, {{4096, 700}, P, P}},
        {"right+top", makeRect(3500, 3000, W2, H2), 0.5, {{4096 - W2, 4096}, {4096, 4096}, {4096, 4096 - H2}}},
    };
    // Worked example for left+top: the rectangle spans y 3500..4140, past the top at 4096, and x
    // −10..1126, past the left edge at 0. Sprite 0 covers the left strip from y 4096 − 640, sprite
    // 1 the corner at (−1136, 4096) and sprite 2 the top strip from x 0.
    for (const auto& c : cases) {
        BgHelper::updateBorderWithBgLayer(layer, border, c.rect, c.scale);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(border[i]->position(), c.expected[i]) << c.name << " sprite " << i;
            // The border's scale is the inverse of the map scale, so at 0.5 each sprite is scaled
            // by 2.
            EXPECT_DOUBLE_EQ(border[i]->xScale(), 1.0 / c.scale) << c.name;
            EXPECT_DOUBLE_EQ(border[i]->yScale(), 1.0 / c.scale) << c.name;
        }
    }
}

}  // namespace
