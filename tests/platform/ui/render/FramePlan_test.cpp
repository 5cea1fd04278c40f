// The frame's plan: which view covers the canvas, and which translucent blacks after it are
// drawn as darker colours beneath them, on the path of views drawn straight onto the canvas.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/render/FramePlan.h"
#include "tests/support/platform/UiTestHarness.h"

namespace frame_plan_test {

using namespace platform;
using namespace platform::ui;
using graphics::FramePlan;

// A screen: a root, an opaque scene over it, then a popup's black with a box on it.
struct Screen {
    // root, scene and black all span the full 200x100 canvas; box sits inside black.
    std::shared_ptr<View> root = make<View>(makeRect(0, 0, 200, 100));
    std::shared_ptr<View> scene = make<View>(makeRect(0, 0, 200, 100));
    std::shared_ptr<View> black = make<View>(makeRect(0, 0, 200, 100));
    std::shared_ptr<View> box = make<View>(makeRect(50, 20, 100, 60));
    Screen() {
        root->setBackgroundColor(Color::rgb(255, 0, 0));
        scene->setBackgroundColor(Color::rgb(0, 200, 0));
        // The black's 0.4 alpha is what makes it a dimmer.
        black->setBackgroundColor(Color::rgb(0, 0, 0, 0.4f));
        box->setBackgroundColor(Color::white());
        black->addSubview(box);
        root->addSubview(scene);
        // scene is added before black, so black is drawn after the scene.
        root->addSubview(black);
    }
};

TEST(FramePlan, FindsTheLastCoverAndTheBlacksAfterIt) {
    uitest::Harness h;
    struct Case {
        const char* name;
        std::function<void(Screen&)> apply;
        std::function<const View*(Screen&)> cover;
        size_t dimmers;
    };
    const Case cases[] = {
        {"the scene covers, the black dims", [](Screen&) {}, [](Screen& s) { return s.scene.get(); }, 1},
        {"an opaque view after the black covers it", [](Screen& s) { s.box->setFrame(makeRect(0, 0, 200, 100)); },
         [](Screen& s) { return s.box.get(); }, 0},
        {"a scene between whole pixels covers nothing",
         [](Screen& s) { s.scene->setFrame(makeRect(0.5, 0, 200, 100)); }, [](Screen& s) { return s.root.get(); }, 1},
        {"a faded black dims nothing", [](Screen& s) { s.black->setAlpha(0.5); },
         [](Screen& s) { return s.scene.get(); }, 0},
        {"a black with rounded corners dims nothing", [](Screen& s) { s.black->setCornerRadius(4); },
         [](Screen& s) { return s.scene.get(); }, 0},
        {"a hidden scene", [](Screen& s) { s.scene->setHidden(true); }, [](Screen& s) { return s.root.get(); }, 1},
        {"a black drawn from a kept picture has its black in the picture",
         [](Screen& s) { s.black->setCachesDrawing(true); }, [](Screen& s) { return s.scene.get(); }, 0},
        {"a cover inside a kept picture is not looked for (the picture is drawn whole)",
         [](Screen& s) {
             // Both changes together: the black is cached and the box now covers everything, yet
             // the cover stays the scene.
             s.black->setCachesDrawing(true);
             s.box->setFrame(makeRect(0, 0, 200, 100));
         },
         [](Screen& s) { return s.scene.get(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        c.apply(s);
        const auto plan = FramePlan::make(*s.root, 0, 0, 1.0, FramePlan::Canvas{0, 0, 200, 100}, true);
        // Covers are compared by pointer.
        EXPECT_EQ(plan.cover(), c.cover(s));
        EXPECT_EQ(plan.dimmerCount(), c.dimmers);
    }
}

TEST(FramePlan, ColoursBeforeEachBlackAreMultipliedByWhatTheBlacksAfterItLeave) {
    uitest::Harness h;
    Screen s;
    auto second = make<View>(makeRect(0, 0, 200, 100));
    // A second black, at 0.5 alpha, drawn after the first.
    second->setBackgroundColor(Color::rgb(0, 0, 0, 0.5f));
    s.root->addSubview(second);
    const auto plan = FramePlan::make(*s.root, 0, 0, 1.0, FramePlan::Canvas{0, 0, 200, 100}, true);
    ASSERT_EQ(plan.dimmerCount(), 2u);
    // 0.4 × 255 = 102, and 0.5 × 255 = 127.5, which rounds to 128. So the start shade is (1 - 0.4)
    // × (1 - 0.502) ≈ 0.299.
    const double first = 1 - 102 / 255.0, last = 1 - 128 / 255.0;  // alpha as the fill rounds it
    EXPECT_NEAR(plan.shadeAtStart(), first * last, 1e-9);
    double shade = 0;
    ASSERT_TRUE(plan.isDimmer(*s.black, shade));
    // The first black's shade counts only the second black, which comes after it.
    EXPECT_NEAR(shade, last, 1e-9);
    ASSERT_TRUE(plan.isDimmer(*second, shade));
    // The last dimmer has nothing after it, so its shade is 1.0.
    EXPECT_NEAR(shade, 1.0, 1e-9);
    // A view that is not a dimmer returns false.
    EXPECT_FALSE(plan.isDimmer(*s.box, shade));
    // A default-built plan has no dimmers and no cover.
    EXPECT_EQ(FramePlan().dimmerCount(), 0u);
    EXPECT_EQ(FramePlan().cover(), nullptr);
}

TEST(FramePlan, TellsHowEachViewIsDrawn) {
    uitest::Harness h;
    using D = FramePlan::Drawing;
    auto view = make<View>(makeRect(0, 0, 100, 100));
    auto child = make<View>(makeRect(0, 0, 10, 10));
    view->addSubview(child);
    EXPECT_EQ(FramePlan::drawingOf(*view, 1.0, 1.0, true), D::InPlace);
    // A second argument of 0.0005 makes the view draw nothing.
    EXPECT_EQ(FramePlan::drawingOf(*view, 0.0005, 1.0, true), D::None) << "transparent";
    view->setAlpha(0.5);
    // With its own alpha at 0.5 and a child, the view is drawn as a layer even though the second
    // argument is 1.0.
    EXPECT_EQ(FramePlan::drawingOf(*view, 1.0, 1.0, true), D::Layer) << "a faded group";
    view->setAlpha(1);
    view->setClipsToBounds(true);
    view->setCornerRadius(8);
    // Clipping together with a corner radius needs a layer.
    EXPECT_EQ(FramePlan::drawingOf(*view, 1.0, 1.0, true), D::Layer) << "clipped to rounded corners";
    view->setCachesDrawing(true);
    EXPECT_EQ(FramePlan::drawingOf(*view, 1.0, 1.0, true), D::Picture);
    EXPECT_EQ(FramePlan::drawingOf(*view, 1.0, 1.0, false), D::Layer) << "a renderer that keeps no pictures";
    EXPECT_EQ(FramePlan::drawingOf(*view, 0.5, 1.0, true), D::Layer) << "a picture is not faded";
    view->setHidden(true);
    // Hidden wins over caching: nothing is drawn.
    EXPECT_EQ(FramePlan::drawingOf(*view, 1.0, 1.0, true), D::None);
}

}  // namespace frame_plan_test
