// Animations on the injectable clock.
#include <gtest/gtest.h>

#include "platform/ui/ProgressBar.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;

// View::animate changes model values at once, while presentation values move on the harness clock.
// The completion gets true when the animation ends and false when a newer animation of the same
// property replaces it.
TEST(Animation, PropertiesMoveOnTheClockAndCompletionsRunFinishedOrNot) {
    uitest::Harness h;
    auto v = make<View>(makeRect(0, 0, 100, 100));
    h.window->addSubview(v);
    std::vector<bool> results;
    View::animate(
        1.0,
        [&] {
            v->setAlpha(0);
            v->setFrame(makeRect(100, 0, 100, 100));
        },
        [&](bool finished) { results.push_back(finished); }, 0, AnimationCurve::Linear);
    EXPECT_EQ(v->alpha(), 0) << "the model value changes at once";
    EXPECT_EQ(v->presentationAlpha(), 1);
    // Linear over 1 s: at 0.5 s alpha is 0.5 and origin x is 50, within tolerances for the clock
    // steps.
    h.advance(0.5);
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 0.02);
    EXPECT_NEAR(v->presentationFrame().origin.x, 50, 2);
    EXPECT_TRUE(results.empty());
    h.advance(0.6);
    EXPECT_EQ(results, (std::vector<bool>{true}));
    EXPECT_EQ(v->presentationAlpha(), 0);

    // Interrupted by a new animation of the same property: finished is false.
    View::animate(
        1.0, [&] { v->setAlpha(1); }, [&](bool finished) { results.push_back(finished); });
    h.advance(0.3);
    double shown = v->presentationAlpha();
    // Starts 0.3 s into the previous alpha animation; the replaced one's completion reports false
    // on the next tick.
    View::animate(
        1.0, [&] { v->setAlpha(0.2); }, [&](bool finished) { results.push_back(finished); });
    EXPECT_NEAR(v->presentationAlpha(), shown, 1e-9) << "the new animation starts where the old one was";
    h.advance(0.01);
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    h.advance(1.0);
    EXPECT_EQ(results, (std::vector<bool>{true, false, true}));

    // Nothing changed: the completion still runs, at once.
    View::animate(
        1.0, [] {}, [&](bool finished) { results.push_back(finished); });
    // Nothing was changed, so the completion does not wait out the second; draining the queue runs
    // it.
    h.drain();
    EXPECT_EQ(results.size(), 4u);
}

TEST(Animation, LayerAnimationsShowTheirValuesAndEndAtTheModel) {
    uitest::Harness h;
    auto v = make<View>(makeRect(0, 0, 100, 100));
    v->setAlpha(0.8);
    // Each layer animation shows its start value at once. Scale from 0.6 to 1.0 over 0.1 s,
    // linear, is 0.8 at 0.05 s.
    v->addLayerAnimation("transform.scale", 0.6, 1.0, 0.1, AnimationCurve::Linear);
    v->addLayerAnimation("opacity", 0.0, 1.0, 0.1, AnimationCurve::Default);
    ASSERT_NE(v->animationForKey("transform.scale"), nullptr);
    EXPECT_DOUBLE_EQ(v->presentationScale(), 0.6);
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 0.0);
    h.advance(0.05);
    EXPECT_NEAR(v->presentationScale(), 0.8, 1e-6);
    // Past the end the animations are removed, and presentation falls back to the model: scale 1.0
    // and the alpha 0.8 set on the view.
    h.advance(0.06);
    EXPECT_EQ(v->presentationScale(), 1.0);
    EXPECT_EQ(v->presentationAlpha(), 0.8) << "back to the view's own opacity";
    EXPECT_EQ(v->animationForKey("opacity"), nullptr);
}

TEST(Animation, ProgressAndBoundsOriginAnimate) {
    uitest::Harness h;
    auto bar = make<ProgressBar>(makeRect(0, 0, 200, 6));
    bar->setProgress(0.1, true);
    // The first animated change settles within this second, so the next one starts from 0.1.
    h.advance(1);
    bar->setProgress(0.9, true);
    h.advance(0.125);
    EXPECT_GT(bar->presentationProgress(), 0.1);
    EXPECT_LT(bar->presentationProgress(), 0.9);
    h.advance(0.2);
    EXPECT_DOUBLE_EQ(bar->presentationProgress(), 0.9);

    auto v = make<View>(makeRect(0, 0, 100, 100));
    // Bounds origin animates like other properties; the presentation starts at 0 and reaches 40
    // once 0.25 s has passed.
    View::animate(0.25, [&] { v->setBoundsOrigin({0, 40}); });
    EXPECT_EQ(v->presentationBoundsOrigin().y, 0);
    h.advance(0.3);
    EXPECT_EQ(v->presentationBoundsOrigin().y, 40);
}
