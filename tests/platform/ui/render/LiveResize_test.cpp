// Drawing through a live resize: at the scale it began with, from the pictures already made,
// until the size has settled.
#include <gtest/gtest.h>

#include "platform/graphics/ResizeSettling.h"
#include "platform/graphics/SdlContext.h"
#include "platform/graphics/TextRasterizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/render/LiveResize.h"
#include "platform/ui/render/ViewRenderer.h"
#include "tests/support/platform/UiTestHarness.h"

namespace live_resize_test {

using namespace platform;
using platform::graphics::Color;
using platform::ui::Label;
using platform::ui::make;
using platform::ui::View;

// A text, a cached panel (a kept picture) and a faded group (a layer).
struct Screen {
    std::shared_ptr<View> root = make<View>(makeRect(0, 0, 200, 100));
    Screen() {
        root->setBackgroundColor(Color::rgb(0, 120, 0));
        auto title = make<Label>(makeRect(10, 60, 120, 30));
        title->setText("Score 42");
        title->setTextColor(Color::white());
        auto panel = make<View>(makeRect(10, 10, 80, 30));
        panel->setBackgroundColor(Color::rgb(250, 250, 250));
        panel->setCachesDrawing(true);
        auto label = make<Label>(makeRect(4, 2, 72, 26));
        label->setText("Length 10");
        label->setTextColor(Color::rgb(0, 0, 255));
        panel->addSubview(label);
        auto faded = make<View>(makeRect(120, 10, 40, 30));
        faded->setBackgroundColor(Color::rgb(0, 0, 250));
        faded->setAlpha(0.6);
        faded->setCornerRadius(6);
        auto inner = make<View>(makeRect(5, 5, 10, 10));
        inner->setBackgroundColor(Color::rgb(250, 250, 0));
        faded->addSubview(inner);
        root->addSubview(title);
        root->addSubview(panel);
        root->addSubview(faded);
    }
};

// Which scale each frame is drawn at: a change after a still while at its own, one of a quick
// run at the one drawn before, until the size has held still for the settling time.
TEST(LiveResize, HoldsTheScaleDrawnWhileTheSizeKeepsChanging) {
    const double settle = graphics::ResizeSettling::kSettleSeconds;
    struct Step {
        double dt, scale, drawn;
        bool held;
    };
    const Step steps[] = {
        {0, 1.0, 1.0, false},                  // the first frame
        {1.0, 1.0, 1.0, false},                // still
        {1.0, 1.5, 1.5, false},                // a single change (a window maximised)
        {0.02, 1.6, 1.5, true},                // a drag: the scale drawn is held
        {0.02, 1.7, 1.5, true},                //
        {settle / 2, 1.7, 1.5, true},          // still, not for long yet
        {settle / 2 + 0.01, 1.7, 1.7, false},  // settled: its own scale
        {0.02, 1.7, 1.7, false},               //
        {1.0, 1.2, 1.2, false},                // the next drag starts at its own scale
        {0.02, 1.1, 1.2, true},
    };
    graphics::LiveResize live;
    double now = 100;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        now += steps[i].dt;
        const auto f = live.frame(steps[i].scale, now);
        EXPECT_EQ(f.scale, steps[i].drawn);
        EXPECT_EQ(f.held, steps[i].held);
        if (f.held)
            EXPECT_GT(live.secondsToSettle(now), 0);
        else
            EXPECT_LT(live.secondsToSettle(now), 0);
    }
}

// A drag whose frames come slower than the settling time (a busy machine) is still one drag:
// its sizes, as they come, keep it going.
TEST(LiveResize, SizesBetweenSlowFramesKeepTheDragGoing) {
    const double settle = graphics::ResizeSettling::kSettleSeconds;
    graphics::LiveResize live;
    double now = 100;
    live.frame(1.0, now);
    double scale = 1.0;
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        for (double t = 0; t < settle * 1.5; t += 0.02) {
            now += 0.02;
            scale += 0.01;
            live.sized(scale, now);
        }
        const auto f = live.frame(scale, now);
        EXPECT_TRUE(f.held);
        EXPECT_NEAR(f.scale, 1.01, 1e-9) << "the first size of the drag";
    }
    now += settle + 0.01;
    EXPECT_FALSE(live.frame(scale, now).held);
}

// While a drag goes on no picture is made for its scales: the frames are drawn from what the
// frame before them had, stretched to the canvas. The frame drawn once the size has settled is
// the one a fresh renderer draws at that scale.
TEST(LiveResize, BuildsNoPictureDuringADragAndDrawsAFreshFrameOnceSettled) {
    uitest::Harness h;
    ASSERT_TRUE(graphics::ensureSdlVideo());
    Screen s;
    auto& texts = graphics::TextRasterizer::shared();
    texts.clearCache();
    graphics::OffscreenTarget target(500, 250);
    graphics::ViewRenderer renderer(target.renderer());
    graphics::LiveResize live;
    double now = 100;
    // A frame at `scale` over the canvas's area at that scale.
    auto draw = [&](double scale) {
        live.render(renderer, target.renderer(), *s.root, live.frame(scale, now),
                    makeRect(0, 0, 200 * scale, 100 * scale));
    };
    draw(1.0);
    now += 1;
    draw(1.5);
    ASSERT_FALSE(live.holding());
    const size_t textCount = texts.cachedCount();
    const uint64_t redraws = renderer.cachedRedraws();
    const auto kept = renderer.kept();
    ASSERT_GT(textCount, 0u);
    ASSERT_EQ(kept.pictures, 1u);
    ASSERT_EQ(kept.layers, 1u);
    for (double scale : {1.6, 1.75, 1.9, 2.1, 2.4}) {
        SCOPED_TRACE(scale);
        now += 0.02;
        draw(scale);
        EXPECT_TRUE(live.holding());
        EXPECT_EQ(texts.cachedCount(), textCount) << "no text rasterised anew";
        EXPECT_EQ(renderer.cachedRedraws(), redraws) << "the panel's picture drawn again";
        const auto now = renderer.kept();
        EXPECT_EQ(now.pictures, kept.pictures);
        EXPECT_EQ(now.layers, kept.layers);
        EXPECT_EQ(now.rounded, kept.rounded);
        EXPECT_EQ(now.bytes, kept.bytes) << "pictures of the scale held only";
        // The canvas covers its size at this scale: the root's green at its far corner.
        auto image = target.readPixels();
        const int x = int(200 * scale) - 2, y = int(100 * scale) - 2;
        const uint8_t* p = &image->rgba[(size_t(y) * image->width + x) * 4];
        EXPECT_EQ(p[1], 120);
    }
    now += graphics::ResizeSettling::kSettleSeconds + 0.01;
    draw(2.4);
    EXPECT_FALSE(live.holding());
    auto settled = target.readPixels();

    texts.clearCache();
    graphics::OffscreenTarget freshTarget(500, 250);
    graphics::ViewRenderer fresh(freshTarget.renderer());
    fresh.render(*s.root, 2.4, true);
    auto expected = freshTarget.readPixels();
    ASSERT_EQ(settled->rgba.size(), expected->rgba.size());
    EXPECT_TRUE(settled->rgba == expected->rgba) << "the settled frame differs from a fresh one";
}

}  // namespace live_resize_test
