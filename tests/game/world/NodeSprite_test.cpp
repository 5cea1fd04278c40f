/*
 * Covers the item sprites made by NodeSprite's factories. Each takes its picture and scale from
 * the installed skin catalogue, is centred on the given point, joins the layer and registers with
 * the shared grid. The grid counts food and wreck alike. Random choices come from the scripted
 * source in a fixed order. Fallbacks apply when a skin lacks wreck, body or food pictures.
 */
#include <gtest/gtest.h>

#include <map>

#include "game/world/GameMapManager.h"
#include "game/world/NodeSprite.h"
#include "services/config/ConfigHelper.h"
#include "tests/support/game/WorldFixture.h"

TEST(NodeSprite, ItemsTakeTheirSizeAndPictureFromTheSkin) {
    worldtest::installSkins({{.id = 1, .wreckTextures = 3}, {.id = 2}});
    auto layer = worldtest::makeLayer();
    auto food = NodeSprite::makeFoodWithColor(2, {100, 200}, layer);
    EXPECT_EQ(food->type(), NodeSpriteTypeFood);
    EXPECT_EQ(food->xScale(), 0.25);
    EXPECT_EQ(food->yScale(), 0.25);
    EXPECT_EQ(food->zPosition(), 100);
    EXPECT_EQ(food->texture()->name(), "food2");
    // A 64 × 64 food texture at 0.25 is 16 wide, so the frame starts 8 before the centre: 100 − 8
    // = 92 and 200 − 8 = 192.
    EXPECT_EQ(food->frame(), platform::makeRect(92, 192, 16, 16));
    EXPECT_EQ(food->parent(), layer);

    // Wreck pieces pick one of the skin's three pictures, independently per piece.
    std::map<std::string, int> seen;
    // Each draw picks a wreck picture as draw mod 3, the number of the skin's wreck pictures.
    for (uint32_t number = 0; number < 30; ++number) {
        worldtest::scriptRandom({number});
        auto wreck = NodeSprite::makeNodeSpriteWithType(NodeSpriteTypeWreck, 1, {500, 500}, layer);
        EXPECT_EQ(wreck->xScale(), 0.5);
        EXPECT_EQ(wreck->texture()->name(), "wreck1_" + std::to_string(number % 3));
        ++seen[wreck->texture()->name()];
    }
    EXPECT_EQ(seen.size(), 3u);
    // Wreck pieces count as food: one food item plus 30 pieces gives 31.
    EXPECT_EQ(GameMapManager::sharedManager().foodCount(), 31);

    // An unknown colour shows the catalogue's first skin; other types are made like wreck.
    EXPECT_EQ(NodeSprite::makeFoodWithColor(42, {0, 0}, layer)->texture()->name(), "food1");
    auto odd = NodeSprite::makeNodeSpriteWithType(5, 2, {0, 0}, layer);
    // Type 5 gets the wreck scale: 48 × 0.5 = 24.
    EXPECT_EQ(odd->size().width, 24);
}

TEST(NodeSprite, RandomFoodSpreadsOverSkinsAndStaysInsideTheWorld) {
    worldtest::installSkins(5);
    auto layer = worldtest::makeLayer();
    std::map<std::string, int> pictures;
    for (int i = 0; i < 2000; ++i) {
        auto food = NodeSprite::randomFoodInGameLayer(layer);
        const auto f = food->frame();
        // Positions fall in 20 … 4056, and the 16-wide frame reaches 8 beyond that: 12 … 4064.
        ASSERT_GE(f.minX(), 12);
        ASSERT_LT(f.maxX(), 4064);
        ASSERT_GE(f.minY(), 12);
        ASSERT_LT(f.maxY(), 4064);
        ++pictures[food->texture()->name()];
    }
    ASSERT_EQ(pictures.size(), 5u);
    // Five equally weighted skins should each get about 2000 / 5 = 400 items.
    for (const auto& [name, count] : pictures) EXPECT_NEAR(count, 400, 80) << name;
    EXPECT_EQ(GameMapManager::sharedManager().foodCount(), 2000);

    // Colour, then x, then y, from one number each.
    worldtest::scriptRandom({7, 500000, 250000});
    auto food = NodeSprite::randomFoodInGameLayer(layer);
    EXPECT_EQ(food->texture()->name(), "food3");
    // Taking 0.5 and 0.25 of the 4036 span, offset by 20, gives (2038, 1029).
    EXPECT_EQ(food->position(), (platform::Point{20 + 4036 * 0.5, 20 + 4036 * 0.25}));
}

TEST(NodeSprite, SkinsWithoutWreckPicturesUseTheirBodyPictures) {
    worldtest::installSkins({{.id = 1, .bodyTextures = 2, .wreckTextures = 0}});
    auto layer = worldtest::makeLayer();
    worldtest::scriptRandom({1});
    auto wreck = NodeSprite::makeNodeSpriteWithType(NodeSpriteTypeWreck, 1, {300, 300}, layer);
    // Draw 1 picks the second of two body pictures, and the piece keeps the wreck width of 24.
    EXPECT_EQ(wreck->texture()->name(), "body1_1");
    EXPECT_EQ(wreck->size().width, 24);

    ConfigHelper::skinArr()[0]->setBodyTextures({});
    wreck = NodeSprite::makeNodeSpriteWithType(NodeSpriteTypeWreck, 1, {300, 300}, layer);
    // With no body pictures either, the skin's food picture is used. With no food picture the
    // sprite has no texture but still gets the 16-wide food size.
    EXPECT_EQ(wreck->texture()->name(), "food1");
    ConfigHelper::skinArr()[0]->setFoodTexture(nullptr);
    auto food = NodeSprite::makeFoodWithColor(1, {300, 300}, layer);
    EXPECT_EQ(food->texture(), nullptr);
    EXPECT_EQ(food->size().width, 16);
}
