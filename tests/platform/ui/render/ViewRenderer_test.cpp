// Drawing the view tree with the software renderer, read back as pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/SdlContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/render/ViewRenderer.h"
#include "tests/support/platform/PaintedImage.h"
#include "tests/support/platform/PixelProbe.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Image;

namespace {

struct Pixel {
    int r, g, b, a;
};

Pixel at(const Image& image, double x, double y) {
    int px = int(x * image.scale), py = int(y * image.scale);
    const uint8_t* p = &image.rgba[(size_t(py) * image.width + px) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool near(Pixel p, int r, int g, int b, int tolerance = 12) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

using testimage::solid;

}  // namespace

TEST(ViewRenderer, DrawsRoundedClippedBoxesBordersCirclesAndText) {
    uitest::Harness h;
    auto root = make<View>(makeRect(0, 0, 300, 200));
    root->setBackgroundColor(Color::rgb(0, 0, 255));
    // A rounded, clipping box whose child would poke out of its corners.
    auto box = make<View>(makeRect(20, 20, 100, 80));
    box->setBackgroundColor(Color::white());
    box->setCornerRadius(20);
    box->setClipsToBounds(true);
    auto stripe = make<View>(makeRect(-10, -10, 200, 30));
    stripe->setBackgroundColor(Color::rgb(255, 0, 0));
    box->addSubview(stripe);
    root->addSubview(box);
    // A circular avatar with a border.
    auto avatar = make<ImageView>(makeRect(150, 20, 60, 60), solid(8, 8, 0, 200, 0));
    avatar->setCornerRadius(30);
    avatar->setClipsToBounds(true);
    avatar->setBorderWidth(2);
    avatar->setBorderColor(Color::rgb(255, 87, 88));
    root->addSubview(avatar);
    auto label = make<ui::Label>(makeRect(20, 120, 260, 60));
    label->setText("网络无法连接");
    label->setFontSize(30);
    label->setTextColor(Color::white());
    root->addSubview(label);
    auto hidden = make<View>(makeRect(0, 0, 300, 200));
    hidden->setBackgroundColor(Color::black());
    hidden->setHidden(true);
    root->addSubview(hidden);

    ImagePtr image = graphics::renderViewToImage(*root, 2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 600);
    graphics::savePng(*image, testenv::binaryDir() / "ui-shots" / "render.png");  // for a look by eye
    EXPECT_TRUE(near(at(*image, 70, 30), 255, 0, 0)) << "the stripe inside the box";
    EXPECT_TRUE(near(at(*image, 70, 70), 255, 255, 255)) << "the box";
    EXPECT_TRUE(near(at(*image, 21, 21), 0, 0, 255)) << "the clipped child leaves the rounded corner";
    EXPECT_TRUE(near(at(*image, 150, 200 - 1), 0, 0, 255));
    EXPECT_TRUE(near(at(*image, 180, 50), 0, 200, 0)) << "the avatar's middle";
    EXPECT_TRUE(near(at(*image, 151, 21), 0, 0, 255)) << "outside the circle";
    EXPECT_TRUE(near(at(*image, 180, 21), 255, 87, 88, 40)) << "the border on the circle's top";
    int white = 0;
    for (double y = 120; y < 180; y += 0.5)
        for (double x = 20; x < 280; x += 0.5) white += near(at(*image, x, y), 255, 255, 255, 30);
    EXPECT_GT(white, 400) << "the CJK glyphs are drawn";
}

TEST(ViewRenderer, PopInScaleAndFadeDrawTheWholeSubtree) {
    uitest::Harness h;
    auto root = make<View>(makeRect(0, 0, 200, 200));
    root->setBackgroundColor(Color::black());
    auto box = make<View>(makeRect(50, 50, 100, 100));
    box->setBackgroundColor(Color::white());
    auto inner = make<View>(makeRect(0, 0, 100, 100));
    inner->setBackgroundColor(Color::white());
    box->addSubview(inner);
    root->addSubview(box);
    box->addLayerAnimation("transform.scale", 0.6, 1.0, 0.1, AnimationCurve::Linear);
    box->addLayerAnimation("opacity", 0.5, 0.5, 0.1, AnimationCurve::Linear);
    ImagePtr image = graphics::renderViewToImage(*root, 1.0);
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(at(*image, 60, 60), 0, 0, 0)) << "outside the shrunken box";
    EXPECT_TRUE(near(at(*image, 100, 100), 128, 128, 128, 20)) << "half faded as a whole";
    h.advance(0.2);
    image = graphics::renderViewToImage(*root, 1.0);
    EXPECT_TRUE(near(at(*image, 60, 60), 255, 255, 255));
}

TEST(ViewRenderer, ScrollIndicatorsShowOverTheContentWhileDragging) {
    uitest::Harness h;
    auto scroll = make<ScrollView>(makeRect(0, 0, 200, 200));
    scroll->setBackgroundColor(Color::white());
    scroll->setContentSize({200, 800});
    auto content = make<View>(makeRect(0, 0, 200, 800));
    content->setBackgroundColor(Color::white());
    scroll->addSubview(content);
    h.window->addSubview(scroll);
    auto drawn = [&] { return graphics::renderViewToImage(*scroll, 1.0); };
    EXPECT_TRUE(near(at(*drawn(), 196, 20), 255, 255, 255)) << "no indicator at rest";
    h.window->touchDown(1, {100, 150});
    h.window->touchMove(1, {100, 100});
    h.window->touchMove(1, {100, 60});
    ASSERT_TRUE(scroll->isDragging());
    ImagePtr image = drawn();
    bool dark = false;
    for (double y = 0; y < 200; y += 2) dark = dark || at(*image, 196, y).r < 200;
    EXPECT_TRUE(dark) << "the vertical indicator, above the content";
    h.window->touchUp(1, {100, 60});
}

namespace {

// Twenty red rows, 40 points each.
class RedRows : public TableViewDataSource {
public:
    int64_t numberOfRows(TableView&) override { return 20; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, int64_t) override {
        auto cell = table.dequeueReusableCell("Row");
        cell->setBackgroundColor(Color::rgb(255, 0, 0));
        return cell;
    }
};

}  // namespace

TEST(ViewRenderer, ScrolledContentStaysInsideItsScrollViewOrTable) {
    uitest::Harness h;
    auto rows = std::make_shared<RedRows>();
    struct Case {
        const char* name;
        std::shared_ptr<ScrollView> scroller;
    } cases[] = {{"scroll view", make<ScrollView>(makeRect(0, 100, 200, 100))},
                 {"table", make<TableView>(makeRect(0, 100, 200, 100))}};
    for (auto& c : cases) {
        auto root = make<View>(makeRect(0, 0, 200, 300));
        root->setBackgroundColor(Color::rgb(0, 0, 255));
        root->addSubview(c.scroller);
        if (auto table = std::dynamic_pointer_cast<TableView>(c.scroller)) {
            table->setRowHeight(40);  // the third row is cut by the bottom edge
            table->registerFactory("Row", [] { return make<TableViewCell>(); });
            table->setDataSource(rows);
            table->reloadData();
        } else {
            auto content = make<View>(makeRect(0, 0, 200, 800));
            content->setBackgroundColor(Color::rgb(255, 0, 0));
            c.scroller->addSubview(content);
            c.scroller->setContentSize({200, 800});
        }
        c.scroller->setContentOffset({0, 70});  // part of a row lies above the top edge
        ImagePtr image = graphics::renderViewToImage(*root, 1.0);
        ASSERT_TRUE(image) << c.name;
        EXPECT_TRUE(near(at(*image, 100, 150), 255, 0, 0)) << c.name << ": the content in view";
        EXPECT_TRUE(near(at(*image, 100, 95), 0, 0, 255)) << c.name << ": above the top edge";
        EXPECT_TRUE(near(at(*image, 100, 205), 0, 0, 255)) << c.name << ": under the bottom edge";
    }
}

TEST(ViewRenderer, AButtonStacksItsImageAboveItsTitleWhenAsked) {
    uitest::Harness h;
    // Where the red image and the black title land in a white 200 × 80 button, as row and
    // column spans of their pixels.
    struct Spans {
        double imageTop = 1e9, imageBottom = -1, titleTop = 1e9, titleBottom = -1, titleLeft = 1e9, titleRight = -1;
    };
    auto draw = [&](bool stacked) {
        auto button = make<Button>(makeRect(0, 0, 200, 80));
        button->setBackgroundColor(Color::white());
        button->setImage(solid(40, 40, 255, 0, 0));
        button->setTitle("微信");
        button->setTitleColor(Color::black());
        button->setFontSize(18);
        button->setImageAboveTitle(stacked);
        ImagePtr image = graphics::renderViewToImage(*button, 1.0);
        Spans s;
        for (double y = 0; y < 80; ++y)
            for (double x = 0; x < 200; ++x) {
                Pixel p = at(*image, x, y);
                if (near(p, 255, 0, 0, 40)) {
                    s.imageTop = std::min(s.imageTop, y);
                    s.imageBottom = std::max(s.imageBottom, y);
                } else if (p.r < 100 && p.g < 100 && p.b < 100) {
                    s.titleTop = std::min(s.titleTop, y);
                    s.titleBottom = std::max(s.titleBottom, y);
                    s.titleLeft = std::min(s.titleLeft, x);
                    s.titleRight = std::max(s.titleRight, x);
                }
            }
        return s;
    };
    const Spans beside = draw(false);
    EXPECT_LT(beside.titleTop, beside.imageBottom) << "side by side by default";

    const Spans stacked = draw(true);
    EXPECT_GT(stacked.titleTop, stacked.imageBottom) << "the title under the image";
    EXPECT_GE(stacked.imageTop, 1);
    EXPECT_LE(stacked.titleBottom, 78) << "both inside the button";
    EXPECT_NEAR((stacked.titleLeft + stacked.titleRight) / 2, 100, 3) << "the title centred";
    EXPECT_NEAR(stacked.imageTop, 79 - stacked.titleBottom, 3) << "the pair centred top to bottom";
}

namespace view_renderer_cover_and_cache {

// The largest difference of one channel between two pictures of one size.
int largestDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return 256;
    int most = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) most = std::max(most, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return most;
}

using uitest::differingPixels;

// A view that counts how often it was drawn.
class CountingView : public View {
public:
    using View::View;
    void drawContent(ViewPainter&) override { ++draws; }
    int draws = 0;
};

// Everything beneath an opaque view that covers the canvas is left undrawn (the clear too);
// what lies over it, and the bars beside a canvas drawn inset, are drawn as before.
TEST(ViewRenderer, AnOpaqueViewOverTheWholeCanvasHidesOnlyWhatLiesBeneathIt) {
    uitest::Harness h;
    ASSERT_TRUE(graphics::ensureSdlVideo());
    auto root = make<View>(makeRect(0, 0, 200, 100));
    root->setBackgroundColor(Color::rgb(255, 0, 0));
    auto beneath = make<CountingView>(makeRect(0, 0, 200, 100));
    auto cover = make<View>(makeRect(0, 0, 200, 100));
    cover->setBackgroundColor(Color::rgb(0, 255, 0));
    auto inside = make<View>(makeRect(10, 10, 20, 20));
    inside->setBackgroundColor(Color::rgb(0, 0, 255));
    cover->addSubview(inside);
    auto above = make<View>(makeRect(100, 50, 20, 20));
    above->setBackgroundColor(Color::white());
    root->addSubview(beneath);
    root->addSubview(cover);
    root->addSubview(above);

    graphics::OffscreenTarget target(220, 100);
    graphics::ViewRenderer renderer(target.renderer());
    renderer.render(*root, 1.0, true, {10, 0});
    auto image = target.readPixels();
    EXPECT_EQ(beneath->draws, 0);
    EXPECT_TRUE(near(at(*image, 5, 50), 0, 0, 0, 0)) << "the bar left of the canvas";
    EXPECT_TRUE(near(at(*image, 15, 50), 0, 255, 0, 0));
    EXPECT_TRUE(near(at(*image, 25, 15), 0, 0, 255, 0));
    EXPECT_TRUE(near(at(*image, 115, 55), 255, 255, 255, 0));

    // A cover that lets light through hides nothing.
    cover->setBackgroundColor(Color::rgb(0, 255, 0, 0.5f));
    renderer.render(*root, 1.0, true, {10, 0});
    image = target.readPixels();
    EXPECT_EQ(beneath->draws, 1);
    EXPECT_TRUE(near(at(*image, 15, 50), 128, 128, 0, 3)) << "half green over the red root";
}

// A subtree that caches its drawing shows what drawing it directly shows, after each change of
// one of its views, and is not drawn again while nothing in it changed.
TEST(ViewRenderer, ACachedPanelShowsWhatItsViewsShowNowAndIsDrawnOnlyWhenThatChanges) {
    uitest::Harness h;
    ASSERT_TRUE(graphics::ensureSdlVideo());
    struct Screen {
        std::shared_ptr<View> root = make<View>(makeRect(0, 0, 300, 200));
        std::shared_ptr<View> panel = make<View>(makeRect(20, 20, 160, 60));
        std::shared_ptr<ui::Label> label = make<ui::Label>(makeRect(12, 5, 144, 26));
        explicit Screen(bool cached) {
            root->setBackgroundColor(Color::rgb(40, 90, 160));
            panel->setBackgroundColor(Color::rgb(0, 0, 0, 0.45f));
            panel->setCornerRadius(8);
            panel->setCachesDrawing(cached);
            label->setText("长度 :10");
            label->setTextColor(Color::white());
            label->setFontSize(19);
            panel->addSubview(label);
            root->addSubview(panel);
        }
    };
    Screen cached(true), direct(false);
    graphics::OffscreenTarget target(300, 200);
    graphics::ViewRenderer renderer(target.renderer());
    auto drawDirect = [&] {
        graphics::OffscreenTarget reference(300, 200);
        graphics::ViewRenderer once(reference.renderer());
        once.render(*direct.root, 1.0, true);
        return reference.readPixels();
    };
    auto drawCached = [&] {
        renderer.render(*cached.root, 1.0, true);
        return target.readPixels();
    };
    auto first = drawCached();
    EXPECT_LE(differingPixels(*first, *drawDirect()), 4);
    EXPECT_EQ(renderer.cachedRedraws(), 1u);
    drawCached();
    EXPECT_EQ(renderer.cachedRedraws(), 1u) << "nothing changed: the picture is shown again";

    struct Change {
        const char* name;
        std::function<void(Screen&)> apply;
    };
    const Change changes[] = {
        {"a new text", [](Screen& s) { s.label->setText("长度 :11"); }},
        {"a new colour", [](Screen& s) { s.label->setTextColor(Color::rgb(255, 0, 0)); }},
        {"the label hidden", [](Screen& s) { s.label->setHidden(true); }},
        {"the panel between whole pixels", [](Screen& s) { s.panel->setFrame(makeRect(20.5, 30.5, 160, 60)); }},
        {"the panel hidden", [](Screen& s) { s.panel->setHidden(true); }},
    };
    auto before = first;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply(cached);
        c.apply(direct);
        auto now = drawCached();
        EXPECT_LE(differingPixels(*now, *drawDirect()), 4);
        EXPECT_GT(largestDifference(*now, *before), 60) << "the change shows";
        before = now;
    }
}

}  // namespace view_renderer_cover_and_cache

namespace view_renderer_shade_and_scale {

using view_renderer_cover_and_cache::CountingView;
using view_renderer_cover_and_cache::differingPixels;

// A screen with a popup's translucent black over it: an opaque "scene" covering the canvas, a
// cached panel and a faded group over the scene, then the black with a white box on it.
struct DimmedScreen {
    std::shared_ptr<View> root = make<View>(makeRect(0, 0, 200, 100));
    std::shared_ptr<View> scene = make<View>(makeRect(0, 0, 200, 100));
    std::shared_ptr<View> panel = make<View>(makeRect(10, 10, 80, 30));
    std::shared_ptr<View> faded = make<View>(makeRect(120, 10, 40, 30));
    std::shared_ptr<View> dim = make<View>(makeRect(0, 0, 200, 100));
    std::shared_ptr<View> box = make<View>(makeRect(60, 50, 40, 30));
    DimmedScreen() {
        root->setBackgroundColor(Color::rgb(255, 0, 0));
        scene->setBackgroundColor(Color::rgb(0, 200, 0));
        panel->setBackgroundColor(Color::rgb(250, 250, 250));
        panel->setCachesDrawing(true);
        auto label = make<ui::Label>(makeRect(4, 2, 72, 26));
        label->setText("长度 :10");
        label->setTextColor(Color::rgb(0, 0, 255));
        panel->addSubview(label);
        faded->setBackgroundColor(Color::rgb(0, 0, 250));
        faded->setAlpha(0.6);
        auto inner = make<View>(makeRect(5, 5, 10, 10));
        inner->setBackgroundColor(Color::rgb(250, 250, 0));
        faded->addSubview(inner);
        dim->setBackgroundColor(Color::rgb(0, 0, 0, 0.5f));
        box->setBackgroundColor(Color::rgb(255, 255, 255));
        dim->addSubview(box);
        for (const auto& v : {scene, panel, faded, dim}) root->addSubview(v);
    }
};

// The black is drawn as darker colours beneath it (no blend over the canvas), and the picture is
// the one blending it gives; where the black does not qualify, it is blended as before.
TEST(ViewRenderer, ATranslucentBlackOverTheCanvasDarkensWhatLiesBeneathInstead) {
    uitest::Harness h;
    ASSERT_TRUE(graphics::ensureSdlVideo());
    struct Case {
        const char* name;
        std::function<void(DimmedScreen&)> apply;
        size_t shaded;
    };
    const Case cases[] = {
        {"a black over the whole canvas", [](DimmedScreen&) {}, 1},
        {"a black over part of it", [](DimmedScreen& s) { s.dim->setFrame(makeRect(0, 0, 200, 60)); }, 0},
        {"a grey", [](DimmedScreen& s) { s.dim->setBackgroundColor(Color::rgb(60, 60, 60, 0.5f)); }, 0},
        {"a fading black", [](DimmedScreen& s) { s.dim->setAlpha(0.5); }, 0},
        {"a black beneath an opaque view",
         [](DimmedScreen& s) {
             auto cover = make<View>(makeRect(0, 0, 200, 100));
             cover->setBackgroundColor(Color::rgb(30, 60, 90));
             s.root->addSubview(cover);
         },
         0},
        {"two blacks",
         [](DimmedScreen& s) {
             auto second = make<View>(makeRect(0, 0, 200, 100));
             second->setBackgroundColor(Color::rgb(0, 0, 0, 0.3f));
             s.root->addSubview(second);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DimmedScreen shaded, blended;
        c.apply(shaded);
        c.apply(blended);
        graphics::OffscreenTarget target(200, 100);
        graphics::ViewRenderer renderer(target.renderer());
        renderer.render(*shaded.root, 1.0, true);
        EXPECT_EQ(renderer.dimmerCount(), c.shaded);
        auto image = target.readPixels();
        // Blending it over the canvas: the same tree drawn without the search for covers.
        auto reference = graphics::renderViewToImage(*blended.root, 1.0);
        ASSERT_TRUE(reference);
        EXPECT_LE(differingPixels(*image, *reference), 4);
    }
    DimmedScreen s;
    graphics::OffscreenTarget target(200, 100);
    graphics::ViewRenderer renderer(target.renderer());
    renderer.render(*s.root, 1.0, true);
    auto image = target.readPixels();
    EXPECT_TRUE(near(at(*image, 5, 95), 0, 100, 0, 2)) << "the scene, half as bright";
    EXPECT_TRUE(near(at(*image, 12, 12), 125, 125, 125, 2)) << "the cached panel, half as bright";
    EXPECT_TRUE(near(at(*image, 70, 60), 255, 255, 255, 0)) << "the box on the black, as it is";
    // Drawn again with nothing changed: the cached panel is shown from its picture.
    renderer.render(*s.root, 1.0, true);
    EXPECT_EQ(renderer.cachedRedraws(), 1u);
}

// Everything kept for drawing at one scale (pictures of cached subtrees, layers, texts) is let
// go when the scale changes, so a window made large and small again keeps what a small one
// needs; layers of a size no longer drawn go after a while too.
TEST(ViewRenderer, WhatWasKeptForOneScaleIsLetGoWhenTheScaleChanges) {
    uitest::Harness h;
    ASSERT_TRUE(graphics::ensureSdlVideo());
    DimmedScreen s;
    graphics::TextRasterizer::shared().clearCache();
    graphics::OffscreenTarget large(800, 400);
    graphics::ViewRenderer renderer(large.renderer());
    renderer.render(*s.root, 4.0, true);
    const auto atFour = renderer.kept();
    const size_t textsAtFour = graphics::TextRasterizer::shared().cachedCount();
    EXPECT_EQ(atFour.pictures, 1u);
    EXPECT_EQ(atFour.layers, 1u) << "the faded group";
    EXPECT_GT(textsAtFour, 0u);

    renderer.render(*s.root, 1.0, true);
    const auto atOne = renderer.kept();
    EXPECT_EQ(atOne.pictures, 1u);
    EXPECT_EQ(atOne.layers, 1u);
    EXPECT_LE(atOne.bytes * 8, atFour.bytes) << "a sixteenth of the pixels, give or take the edges";
    EXPECT_EQ(graphics::TextRasterizer::shared().cachedCount(), textsAtFour) << "only the texts at this scale";

    s.faded->setHidden(true);
    for (int i = 0; i < 130; ++i) renderer.render(*s.root, 1.0, true);
    EXPECT_EQ(renderer.kept().layers, 0u) << "a layer not drawn for two seconds";
}

}  // namespace view_renderer_shade_and_scale

namespace view_renderer_plan_and_memory {

using view_renderer_shade_and_scale::DimmedScreen;

// A subtree drawn from a kept picture is drawn whole: an opaque view inside it covers nothing
// beyond it, and what comes after the picture is drawn.
TEST(ViewRenderer, WhatComesAfterAKeptPictureIsDrawnWhateverCoversTheCanvasInsideIt) {
    uitest::Harness h;
    ASSERT_TRUE(graphics::ensureSdlVideo());
    auto root = make<View>(makeRect(0, 0, 200, 100));
    root->setBackgroundColor(Color::rgb(255, 0, 0));
    auto panel = make<View>(makeRect(0, 0, 200, 100));
    panel->setCachesDrawing(true);
    auto inside = make<View>(makeRect(0, 0, 200, 100));
    inside->setBackgroundColor(Color::rgb(0, 255, 0));
    panel->addSubview(inside);
    auto after = make<View>(makeRect(50, 25, 40, 40));
    after->setBackgroundColor(Color::white());
    root->addSubview(panel);
    root->addSubview(after);
    graphics::OffscreenTarget target(200, 100);
    graphics::ViewRenderer renderer(target.renderer());
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        renderer.render(*root, 1.0, true);
        auto image = target.readPixels();
        EXPECT_TRUE(near(at(*image, 10, 10), 0, 255, 0, 0)) << "the picture";
        EXPECT_TRUE(near(at(*image, 60, 30), 255, 255, 255, 0)) << "the view after it";
    }
}

// During a live resize (a new scale every frame) the texts drawn for the scales before are kept
// (the cache's own limits hold), not let go at each frame; pictures of one exact scale are
// replaced at each. Once the size has settled, only what the settled scale needs is kept.
TEST(ViewRenderer, ALiveResizeLetsGoOnlyOnceTheSizeHasSettled) {
    uitest::Harness h;
    ASSERT_TRUE(graphics::ensureSdlVideo());
    DimmedScreen s;
    graphics::TextRasterizer::shared().clearCache();
    graphics::OffscreenTarget target(800, 400);
    graphics::ViewRenderer renderer(target.renderer());
    auto texts = [] { return graphics::TextRasterizer::shared().cachedCount(); };
    renderer.render(*s.root, 1.0, true);
    renderer.render(*s.root, 1.5, true);  // a single change: let go at once
    const size_t textsOfOneScale = texts();
    ASSERT_GT(textsOfOneScale, 0u);
    renderer.render(*s.root, 1.6, true);
    renderer.render(*s.root, 1.7, true);
    EXPECT_GT(texts(), textsOfOneScale) << "the texts of the scales before are still kept";
    EXPECT_EQ(renderer.kept().pictures, 1u) << "the panel's picture, for this scale only";
    EXPECT_EQ(renderer.kept().layers, 1u) << "the faded group's layer, for this scale only";
    h.clock->advance(0.5);
    renderer.render(*s.root, 1.7, true);
    renderer.render(*s.root, 1.7, true);
    // (The panel's picture, drawn at this scale already, is shown as it is.)
    EXPECT_LE(texts(), textsOfOneScale) << "settled: none of the scales before";
    EXPECT_EQ(renderer.kept().pictures, 1u);
}

}  // namespace view_renderer_plan_and_memory
