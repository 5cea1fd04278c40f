#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/SdlContext.h"
#include "platform/graphics/SpriteRenderer.h"
#include "platform/graphics/TextRasterizer.h"
#include "platform/sprite/Label.h"
#include "platform/sprite/Scene.h"
#include "platform/sprite/Sprite.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/platform/PaintedImage.h"

using namespace platform;
using namespace platform::graphics;
using platform::sprite::Label;
using platform::sprite::Node;
using platform::sprite::Scene;
using platform::sprite::Sprite;
using platform::sprite::Texture;

namespace {

using Rgba = std::array<int, 4>;

Rgba pixel(const ImagePtr& image, int x, int y) {
    const uint8_t* p = &image->rgba[(size_t(y) * image->width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool near(Rgba a, Rgba b, int tolerance = 3) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    }
    return true;
}

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

// A picture whose left half is red and right half green.
ImagePtr redGreen(int w, int h) {
    return testimage::paintedPtr(w, h, [&](int x, int, uint8_t* p) {
        p[0] = x < w / 2 ? 255 : 0;
        p[1] = x < w / 2 ? 0 : 255;
        p[2] = 0;
        p[3] = 255;
    });
}

class SpriteRendererTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ensureSdlVideo()); }
    ImagePtr draw(int w = 1136, int h = 640) {
        OffscreenTarget target(w, h);
        EXPECT_TRUE(target.valid());
        SpriteRenderer renderer(target.renderer());
        renderer.render(*scene);
        stats = renderer.lastStats();
        return target.readPixels();
    }
    std::shared_ptr<Node> rect(Color c, Point at, Size size, double z) {
        auto s = Sprite::create(c, size);
        s->setPosition(at);
        s->setZPosition(z);
        scene->addChild(s);
        return s;
    }
    std::shared_ptr<Scene> scene = Scene::create({1136, 640});
    SpriteRenderer::Stats stats;
};

TEST_F(SpriteRendererTest, GlobalZDecidesAndEqualZKeepsTreeOrder) {
    scene->setBackgroundColor(Color::rgb(0, 0, 255));
    // A layer with z 0 whose child carries z 5 beats a top-level sprite of z 3 added later.
    auto layer = Node::create();
    layer->setZPosition(0);
    scene->addChild(layer);
    auto high = Sprite::create(Color::rgb(255, 0, 0), {100, 100});
    high->setPosition({300, 300});
    high->setZPosition(5);
    layer->addChild(high);
    rect(Color::rgb(0, 255, 0), {300, 300}, {100, 100}, 3);
    // Equal z: the later one in the tree lies on top.
    rect(Color::rgb(0, 255, 0), {700, 300}, {100, 100}, 1);
    rect(Color::rgb(255, 0, 0), {700, 300}, {100, 100}, 1);

    auto image = draw();
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(pixel(image, 300, 640 - 300), kRed));
    EXPECT_TRUE(near(pixel(image, 700, 640 - 300), kRed));
    EXPECT_TRUE(near(pixel(image, 20, 20), kBlue)) << "background colour where nothing is drawn";
}

TEST_F(SpriteRendererTest, SceneSpaceFillsAnyOutputByAspectFill) {
    // A marker at the scene's centre and one at its lower-left corner.
    rect(Color::rgb(255, 0, 0), {568, 320}, {20, 20}, 0);
    auto corner = Sprite::create(Color::rgb(0, 255, 0), {200, 100});
    corner->setAnchorPoint({0, 0});
    scene->addChild(corner);

    struct Case {
        int w, h;
    };
    for (Case c : {Case{1136, 640}, Case{568, 320}, Case{800, 600}, Case{1920, 1080}, Case{2000, 800}}) {
        auto image = draw(c.w, c.h);
        ASSERT_TRUE(image);
        EXPECT_TRUE(near(pixel(image, c.w / 2, c.h / 2), kRed)) << c.w << "x" << c.h;
        const double k = std::max(c.w / 1136.0, c.h / 640.0);
        // The scene's lower-left corner lands at ((w - 1136k)/2, h - (h - 640k)/2).
        const double x0 = (c.w - 1136 * k) / 2, y0 = c.h - (c.h - 640 * k) / 2;
        const int px = int(x0 + 150 * k), py = int(y0 - 50 * k);
        if (px >= 0 && py < c.h) {
            EXPECT_TRUE(near(pixel(image, px, py), kGreen)) << c.w << "x" << c.h;
        }
        // Nothing of the scene is left uncovered: the corners of the output are drawn over.
        EXPECT_EQ(pixel(image, 0, 0)[3], 255);
    }
}

TEST_F(SpriteRendererTest, SpritesAreRotatedScaledAndAnchored) {
    auto texture = std::make_shared<const Texture>(redGreen(8, 4), "rg");
    auto s = Sprite::create(texture);
    s->setPosition({568, 320});
    s->setScale(20);  // 160 × 80 on screen
    scene->addChild(s);
    // Quarter turns (which SDL may draw as plain blits) and an arbitrary angle.
    struct Turn {
        double angle;
        int greenDx, greenDy;  // where the picture's right half ends up, from the centre
    };
    for (Turn turn : {Turn{0, 40, 0}, Turn{M_PI / 2, 0, -40}, Turn{M_PI, -40, 0}, Turn{-M_PI / 2, 0, 40},
                      Turn{M_PI / 4, 28, -28}}) {
        s->setZRotation(turn.angle);
        auto image = draw();
        EXPECT_TRUE(near(pixel(image, 568 + turn.greenDx, 320 + turn.greenDy), kGreen, 40)) << turn.angle;
        EXPECT_TRUE(near(pixel(image, 568 - turn.greenDx, 320 - turn.greenDy), kRed, 40)) << turn.angle;
        if (turn.angle == M_PI / 2) {
            EXPECT_TRUE(near(pixel(image, 568 - 60, 320), kBlack)) << "turned: only 80 wide now";
        }
    }

    // Anchor (1, 0): the lower-right corner sits on the position.
    s->setZRotation(0);
    s->setScale(10);  // 80 × 40
    s->setAnchorPoint({1, 0});
    auto image = draw();
    EXPECT_TRUE(near(pixel(image, 568 - 10, 320 - 10), kGreen, 40));
    EXPECT_TRUE(near(pixel(image, 568 - 70, 320 - 30), kRed, 40));
    EXPECT_TRUE(near(pixel(image, 568 + 10, 320 - 10), kBlack));
    EXPECT_TRUE(near(pixel(image, 568 - 10, 320 + 10), kBlack));
}

TEST_F(SpriteRendererTest, HiddenTransparentAndOutsideNodesAreSkipped) {
    auto hiddenLayer = Node::create();
    hiddenLayer->setHidden(true);
    scene->addChild(hiddenLayer);
    auto hidden = Sprite::create(Color::rgb(255, 0, 0), {100, 100});
    hidden->setPosition({200, 200});
    hiddenLayer->addChild(hidden);
    rect(Color::rgb(255, 0, 0), {-500, 300}, {100, 100}, 0);
    rect(Color::rgb(255, 0, 0), {600, 2000}, {100, 100}, 0);
    auto faded = rect(Color::rgb(255, 0, 0), {800, 300}, {100, 100}, 0);
    faded->setAlpha(0.5);

    auto image = draw();
    EXPECT_TRUE(near(pixel(image, 200, 440), kBlack));
    EXPECT_EQ(stats.culled, 2);
    EXPECT_EQ(stats.drawn, 1);
    EXPECT_TRUE(near(pixel(image, 800, 340), Rgba{128, 0, 0, 255}, 3)) << "half alpha blends with black";
}

TEST_F(SpriteRendererTest, LabelsShowCjkTextAndAreNotRedrawnEveryFrame) {
    auto label = Label::create();
    label->setText("蛇王 Snake");
    label->setFontSize(40);
    label->setFontColor(Color::white());
    label->setPosition({568, 320});
    label->setVerticalAlignmentMode(Label::VerticalAlignment::Center);
    scene->addChild(label);

    OffscreenTarget target(1136, 640);
    SpriteRenderer renderer(target.renderer());
    renderer.render(*scene);
    const size_t cached = TextRasterizer::shared().cachedCount();
    auto image = target.readPixels();
    int lit = 0, litLeft = 0;
    for (int y = 290; y < 350; ++y) {
        for (int x = 400; x < 736; ++x) {
            if (pixel(image, x, y)[0] > 128) {
                ++lit;
                litLeft += x < 500;
            }
        }
    }
    EXPECT_GT(lit, 200) << "glyphs drawn around the position";
    EXPECT_GT(litLeft, 0) << "centred: the text reaches left of the position by half its width";
    for (int i = 0; i < 5; ++i) renderer.render(*scene);
    EXPECT_EQ(TextRasterizer::shared().cachedCount(), cached);
}

TEST_F(SpriteRendererTest, SnapshotIsAReadablePng) {
    rect(Color::rgb(255, 0, 0), {568, 320}, {100, 100}, 0);
    const auto path = testenv::tempDir() / "shot.png";
    ASSERT_TRUE(SpriteRenderer::saveSnapshot(*scene, 568, 320, path));
    auto image = loadImageFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 568);
    EXPECT_TRUE(near(pixel(image, 284, 160), kRed));
}

TEST_F(SpriteRendererTest, ViewportLimitsTheDrawing) {
    rect(Color::rgb(255, 0, 0), {568, 320}, {2000, 2000}, 0);  // covers the whole scene
    OffscreenTarget target(600, 400);
    SpriteRenderer renderer(target.renderer());
    // What the host drew before: all white.
    auto white = Scene::create({600, 400});
    white->setBackgroundColor(Color::white());
    renderer.render(*white);
    // The scene goes into (100, 50, 400, 300), filled by aspect fill and cut to it.
    renderer.render(*scene, SpriteRenderer::Viewport{100, 50, 400, 300});
    auto image = target.readPixels();
    const Rgba kWhite{255, 255, 255, 255};
    EXPECT_TRUE(near(pixel(image, 200, 200), kRed));
    EXPECT_TRUE(near(pixel(image, 495, 345), kRed));
    EXPECT_TRUE(near(pixel(image, 50, 200), kWhite)) << "left of the viewport";
    EXPECT_TRUE(near(pixel(image, 550, 200), kWhite)) << "right of the viewport";
    EXPECT_TRUE(near(pixel(image, 200, 20), kWhite)) << "above the viewport";
    EXPECT_TRUE(near(pixel(image, 200, 380), kWhite)) << "below the viewport";
    // The scene's centre lands at the viewport's centre.
    const Point centre = renderer.pixelForScenePoint({568, 320});
    EXPECT_DOUBLE_EQ(centre.x, 300);
    EXPECT_DOUBLE_EQ(centre.y, 200);
}

// The background colour is painted only where opaque pictures leave a pixel of it showing.
TEST_F(SpriteRendererTest, BackgroundIsFilledOnlyWhereNoOpaquePictureCoversIt) {
    struct Case {
        const char* name;
        double gap;     // between the two tiles, in scene units
        double offset;  // a camera between whole pixels
        uint8_t alpha;  // of the pictures' pixels
        bool filled;
    };
    const Case cases[] = {{"tiles meeting", 0, 0, 255, false},
                          {"tiles meeting between whole pixels", 0, 0.4, 255, false},
                          {"a gap of three pixels", 3, 0, 255, true},
                          {"translucent tiles", 0, 0, 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene = Scene::create({1136, 640});
        scene->setBackgroundColor(Color::rgb(0, 0, 255));
        auto layer = Node::create();
        layer->setPosition({-c.offset, c.offset});
        scene->addChild(layer);
        for (int i = 0; i < 2; ++i) {
            auto picture = std::make_shared<Image>(*redGreen(570, 642));
            for (size_t a = 3; a < picture->rgba.size(); a += 4) picture->rgba[a] = c.alpha;
            auto tile = Sprite::create(std::make_shared<const Texture>(picture, "tile"));
            tile->setAnchorPoint({0, 0});
            tile->setPosition({i * (570 + c.gap) - 1, -1});
            layer->addChild(tile);
        }
        OffscreenTarget target(1136, 640);
        SpriteRenderer renderer(target.renderer());
        renderer.render(*scene, SpriteRenderer::Viewport{0, 0, 1136, 640});
        EXPECT_EQ(renderer.lastStats().backgroundFilled, c.filled);
        auto image = target.readPixels();
        if (c.alpha == 255) {
            EXPECT_TRUE(near(pixel(image, 0, 0), kRed));
            EXPECT_TRUE(near(pixel(image, 1135, 639), kGreen));
            // Where the first tile ends: the second begins, or the gap shows the background.
            EXPECT_TRUE(near(pixel(image, 570, 300), c.gap > 0 ? kBlue : kRed));
        }
    }
}

TEST_F(SpriteRendererTest, TexturesWithoutPixelsAndEmptySizesDrawNothing) {
    // A scene without a size is drawn at one pixel per unit rather than divided by zero.
    auto sizeless = Scene::create({0, 0});
    sizeless->addChild(Sprite::create(Color::rgb(255, 0, 0), {10, 10}));
    OffscreenTarget small(64, 64);
    SpriteRenderer sizelessRenderer(small.renderer());
    sizelessRenderer.render(*sizeless);
    EXPECT_EQ(sizelessRenderer.lastStats().drawn, 1);
    EXPECT_TRUE(std::isfinite(sizelessRenderer.pixelForScenePoint({5, 5}).x));

    auto empty = Sprite::create(std::make_shared<const Texture>(Size{0, 0}, "none"));
    scene->addChild(empty);
    auto placeholder = Sprite::create(std::make_shared<const Texture>(Size{50, 50}, "placeholder"));
    placeholder->setPosition({100, 100});
    scene->addChild(placeholder);
    auto image = draw();
    EXPECT_EQ(stats.drawn, 0);
    EXPECT_TRUE(near(pixel(image, 100, 540), kBlack));
}

// A darkened scene (a translucent black laid over it) shows every colour multiplied, the
// opaque tiles too, which are darkened once and then copied; pictures scaled for one output
// size are let go when the scene is shown at another.
TEST_F(SpriteRendererTest, AShadedSceneIsDarkerAndScaledPicturesFollowTheOutputSize) {
    scene->setBackgroundColor(Color::rgb(0, 0, 255));
    auto tile = Sprite::create(std::make_shared<const Texture>(redGreen(600, 700), "tile"));
    tile->setAnchorPoint({0, 0});
    tile->setPosition({-10, -10});
    scene->addChild(tile);
    rect(Color::rgb(255, 255, 255), {800, 320}, {40, 40}, 1);

    OffscreenTarget big(2272, 1280);
    SpriteRenderer renderer(big.renderer());
    for (double shade : {1.0, 0.5}) {
        SCOPED_TRACE(shade);
        renderer.render(*scene, SpriteRenderer::Viewport{0, 0, 2272, 1280}, shade);
        auto image = big.readPixels();
        const int level = int(std::lround(255 * shade));
        EXPECT_TRUE(near(pixel(image, 10, 1200), {level, 0, 0, 255}, 2)) << "the tile's red half";
        EXPECT_TRUE(near(pixel(image, 1600, 640), {level, level, level, 255}, 2)) << "the white square";
        EXPECT_TRUE(near(pixel(image, 2000, 100), {0, 0, level, 255}, 2)) << "the background";
        EXPECT_EQ(renderer.scaledCount(), shade < 1 ? 2u : 1u) << "the tile scaled (and darkened) once";
    }
    // The same renderer on an output half the size: what was scaled for the larger one goes.
    renderer.render(*scene, SpriteRenderer::Viewport{0, 0, 1136, 640}, 0.5);
    EXPECT_EQ(renderer.scaledCount(), 1u) << "only the tile for this size is kept";
    auto image = big.readPixels();
    EXPECT_TRUE(near(pixel(image, 5, 600), {128, 0, 0, 255}, 2));
}

}  // namespace
