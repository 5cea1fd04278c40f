#include "platform/ui/WindowFit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace window_fit_test {
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::ui::fitWindow;

struct FitCase {
    Size window;
    Size canvas;
    double scale;
    Rect area;
};

TEST(WindowFit, EveryWindowGetsACanvasAtLeastTheDesignSizeFilledUniformly) {
    const FitCase cases[] = {
        {{1136, 640}, {1136, 640}, 1.0, {{0, 0}, {1136, 640}}},                // the design itself
        {{568, 320}, {1136, 640}, 0.5, {{0, 0}, {568, 320}}},                  // the minimum
        {{3840, 2160}, {1137.78, 640}, 2160.0 / 640, {{0, 0}, {3840, 2160}}},  // 16:9 is a hair wider
        {{800, 600}, {1136, 852}, 800.0 / 1136, {{0, 0}, {800, 600}}},         // 4:3 grows taller
        {{1280, 1024}, {1136, 908.8}, 1280.0 / 1136, {{0, 0}, {1280, 1024}}},  // 5:4, the tallest
        {{2560, 1080}, {1517.04, 640}, 1080.0 / 640, {{0, 0}, {2560, 1080}}},  // 21:9 grows wider
        // Taller than wide: a 5:4 canvas across the width, centred, bars above and below.
        {{600, 900}, {1136, 908.8}, 600.0 / 1136, {{0, 210}, {600, 480}}},
        // Wider than 12:5: centred, bars left and right.
        {{3000, 500}, {1536, 640}, 500.0 / 640, {{900, 0}, {1200, 500}}},  // the widest canvas
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width << "x" << c.window.height);
        auto fit = fitWindow(c.window);
        EXPECT_NEAR(fit.canvas.width, c.canvas.width, 0.01);
        EXPECT_NEAR(fit.canvas.height, c.canvas.height, 0.01);
        EXPECT_NEAR(fit.uiScale, c.scale, 1e-9);
        EXPECT_NEAR(fit.area.origin.x, c.area.origin.x, 0.01);
        EXPECT_NEAR(fit.area.origin.y, c.area.origin.y, 0.01);
        EXPECT_NEAR(fit.area.size.width, c.area.size.width, 0.01);
        EXPECT_NEAR(fit.area.size.height, c.area.size.height, 0.01);
        // The canvas covers the area exactly.
        EXPECT_NEAR(fit.canvas.width * fit.uiScale, fit.area.size.width, 0.01);
        EXPECT_NEAR(fit.canvas.height * fit.uiScale, fit.area.size.height, 0.01);
    }
}

// A window whose shape is out of range gets bars; the canvas's area has whole sides as well as a
// whole origin, so that no row or column at its edge is only partly drawn.
TEST(WindowFit, BarsLeaveTheCanvasWholePixels) {
    const Size windows[] = {{568, 1400}, {2401, 321}, {777, 1999}, {5000, 333}};
    for (const Size& window : windows) {
        SCOPED_TRACE(testing::Message() << window.width << "x" << window.height);
        const auto fit = fitWindow(window);
        for (double side : {fit.area.origin.x, fit.area.origin.y, fit.area.size.width, fit.area.size.height})
            EXPECT_EQ(side, std::floor(side));
        EXPECT_NEAR(fit.canvas.width * fit.uiScale, fit.area.size.width, 1e-9);
        EXPECT_NEAR(fit.canvas.height * fit.uiScale, fit.area.size.height, 1e-9);
        EXPECT_GE(fit.area.size.width / fit.area.size.height, platform::ui::kMinimumAspect);
        EXPECT_LE(fit.area.size.width / fit.area.size.height, platform::ui::kMaximumAspect);
    }
}

TEST(WindowFit, PointsAndWindowUnitsMapBothWays) {
    auto fit = fitWindow({600, 900});
    Point corner = fit.toPoints({0, 210});
    EXPECT_NEAR(corner.x, 0, 1e-9);
    EXPECT_NEAR(corner.y, 0, 1e-9);
    Point back = fit.toWindow(fit.toPoints({123, 456}));
    EXPECT_NEAR(back.x, 123, 1e-9);
    EXPECT_NEAR(back.y, 456, 1e-9);
    // A degenerate window still gives a usable fit.
    auto zero = fitWindow({0, 0});
    EXPECT_GT(zero.uiScale, 0);
    EXPECT_GE(zero.canvas.width, 1136);
}

}  // namespace window_fit_test
