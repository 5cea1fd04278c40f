/*
 * Renders a running infinite-mode game offscreen and checks pixels. It looks for the player's head
 * at the centre, the border colour and background tiles near a world corner, and no gaps between
 * tiles at several window sizes and when zoomed out. The fixture starts the game on a ManualClock,
 * so time advances only through runFrame. draw() keeps the renderer's draw and cull counts
 * alongside the pixels.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "game/scene/GameResources.h"
#include "game/scene/GameScene.h"
#include "game/scene/TextureHelper.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/SdlContext.h"
#include "platform/graphics/SpriteRenderer.h"
#include "tests/support/game/SceneFixture.h"

using platform::Point;
using platform::graphics::ImagePtr;
using platform::graphics::OffscreenTarget;
using platform::graphics::SpriteRenderer;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb at(const ImagePtr& image, int x, int y) {
    // Pixels are stored row by row as RGBA, four bytes each: (x, y) in a 1136-wide image starts at
    // byte (y × 1136 + x) × 4. Alpha is ignored.
    const uint8_t* p = &image->rgba[(size_t(y) * image->width + x) * 4];
    return {p[0], p[1], p[2]};
}

bool close(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class GameSceneRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::graphics::ensureSdlVideo());
        scene = scenefixture::startGame(GameModeInfinite, clock);
    }
    void TearDown() override { scenefixture::stopGame(*scene); }
    ImagePtr draw(const std::string& name, int w = 1136, int h = 640) {
        OffscreenTarget target(w, h);
        SpriteRenderer renderer(target.renderer());
        renderer.render(*scene);
        stats = renderer.lastStats();
        // Set COILTREK_SCREENSHOT_DIR to keep the pictures for a look.
        if (const char* dir = std::getenv("COILTREK_SCREENSHOT_DIR")) target.savePng(std::string(dir) + "/" + name);
        return target.readPixels();
    }
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    GameScenePtr scene;
    SpriteRenderer::Stats stats;
};

TEST_F(GameSceneRenderTest, FrameShowsThePlayerAtTheCentreOverTheBackground) {
    for (int i = 0; i < 30; ++i) scene->runFrame();
    auto image = draw("game.png");
    ASSERT_TRUE(image);
    // The camera centred the head's previous place; the head is 5 units ahead of it.
    const Rgb centre = at(image, 568, 320);
    // Any channel above 110 tells the head from the dark background without requiring an exact
    // colour.
    EXPECT_GT(std::max({centre.r, centre.g, centre.b}), 110) << "the player's head, not the dark background";
    EXPECT_GT(stats.culled, 400) << "most food lies outside the view";
    EXPECT_GT(stats.drawn, 10);
}

TEST_F(GameSceneRenderTest, CornerViewShowsTheBorderBesideTheTiles) {
    const auto& me = scene->mySnake();
    // Placing the head near world (100, 100) and recentring puts the world's lower-left corner in
    // view, with border on the left and below.
    me->bodyNodes().front()->setPosition({100, 100});
    scene->updateMapScaleAndPositionWithMySnake(me);
    auto image = draw("corner.png");
    ASSERT_TRUE(image);
    // Pixel (x, y) shows world (x - 468, 420 - y) at scale 1.
    const Rgb border{118, 28, 27};
    // Each probe lies outside the world: for example, (30, 100) is world (−438, 320), left of x 0.
    for (Point p : {Point{100, 600}, Point{300, 630}, Point{30, 100}, Point{400, 500}}) {
        EXPECT_TRUE(close(at(image, int(p.x), int(p.y)), border, 2)) << p.x << "," << p.y;
    }
    // Inside the world the tile's own picture shows, pixel for pixel.
    auto tile = TextureHelper::textureOfBg()->image();
    ASSERT_TRUE(tile);
    int matching = 0;
    const Point inside[] = {{1000, 100}, {900, 300}, {700, 200}, {1100, 50}, {800, 380}};
    for (Point p : inside) {
        // The tile image is stored top row first, so world y maps to image row 639 − wy. Probe
        // (1000, 100) is world (532, 320), which is row 319.
        const int wx = int(p.x) - 468, wy = 420 - int(p.y);
        matching += close(at(image, int(p.x), int(p.y)), at(tile, wx, 639 - wy), 12);
    }
    EXPECT_GE(matching, 4) << "at most one of the probes may lie under food";
}

TEST_F(GameSceneRenderTest, BusyGameAfterAMinuteDrawsAtAnyWindowSize) {
    // Turning 0.2 rad each frame keeps the snake circling for 3600 frames, one minute at 60 frames
    // a second. std::remainder keeps the direction within ±π.
    for (int i = 0; i < 3600; ++i) {
        if (scene->mySnake() && !scene->mySnake()->dead()) {
            scene->mySnake()->setDestDirection(std::remainder(scene->mySnake()->direction() + 0.2, 2 * M_PI));
        }
        scene->runFrame();
    }
    // Tiles stretched to any size meet without a gap: no row shows the black scene colour.
    auto gapsInRow = [](const ImagePtr& image, int y) {
        int gaps = 0;
        for (int x = 0; x < image->width; ++x) {
            const Rgb p = at(image, x, y);
            // A channel sum under 20 counts as the black scene colour showing between tiles.
            gaps += p.r + p.g + p.b < 20;
        }
        return gaps;
    };
    auto wide = draw("busy-1920x1080.png", 1920, 1080);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 1920);
    EXPECT_EQ(gapsInRow(wide, 100), 0);
    auto square = draw("busy-800x800.png", 800, 800);
    ASSERT_TRUE(square);
    EXPECT_EQ(gapsInRow(square, 100), 0);
    // Zoomed out the tiles are shown at half size.
    scene->mySnake()->setEatFoodCount(6000);
    scene->updateMapScaleAndPositionWithMySnake(scene->mySnake());
    auto zoomed = draw("busy-zoomed-1366x768.png", 1366, 768);
    ASSERT_TRUE(zoomed);
    EXPECT_EQ(scene->rootLayer()->xScale(), 0.5);
    EXPECT_EQ(gapsInRow(zoomed, 60), 0);
}

}  // namespace
