#pragma once
// How the UI fills a desktop window of any size. Every screen is laid out in points on a
// canvas at least as large as the design size (1136 × 640) on both sides, and the canvas is
// drawn uniformly scaled so that it fills the window. Its aspect is kept between 5:4 and
// 12:5 (21:9 and the common ultra-wide panels fit inside): a window of another shape, taller
// than wide among them, shows the nearest canvas of that range centred, with bars on the two
// other sides. So the look at 1136 × 640 is the design itself, every screen only ever meets
// canvases of 1136..1536 × 640..909 points, and nothing is laid out for a frame it lacks.
#include "platform/foundation/Geometry.h"

namespace platform::ui {

struct WindowFit {
    Size canvas;         // the UI's size in points
    double uiScale = 1;  // window units per point
    Rect area;           // where the canvas lies in the window, in window units

    // Window units to canvas points, and back.
    Point toPoints(Point window) const {
        return {(window.x - area.origin.x) / uiScale, (window.y - area.origin.y) / uiScale};
    }
    Point toWindow(Point points) const {
        return {area.origin.x + points.x * uiScale, area.origin.y + points.y * uiScale};
    }
};

// Where a canvas is shown in the window, each side at a scale of its own: a WindowFit's canvas
// (the same scale on both), or the canvas of a frame held through a live resize, laid out for
// the window as it was, stretched over the area the window's fit gives now.
struct ShownCanvas {
    Point origin;                   // the canvas's top left, in window units
    double scaleX = 1, scaleY = 1;  // window units per point

    static ShownCanvas of(const WindowFit& fit) { return {fit.area.origin, fit.uiScale, fit.uiScale}; }
    // A canvas of `canvas` points stretched over `area`.
    static ShownCanvas stretched(Size canvas, Rect area) {
        return {area.origin, area.size.width / canvas.width, area.size.height / canvas.height};
    }
    Point toPoints(Point window) const { return {(window.x - origin.x) / scaleX, (window.y - origin.y) / scaleY}; }
};

constexpr Size kDesignSize{1136, 640};
// The smallest window, in window units: a small phone held sideways.
constexpr Size kMinimumWindowSize{568, 320};
// The largest window that may be asked for, in window units. The host caps the window further
// at what its renderer can draw and, on a display, at what the displays show.
constexpr Size kMaximumWindowSize{16384, 16384};
constexpr double kMinimumAspect = 5.0 / 4.0;
constexpr double kMaximumAspect = 12.0 / 5.0;

// The canvas for a window of `window` units (any positive size; a smaller one than the
// minimum is fitted the same way, just at a smaller scale).
WindowFit fitWindow(Size window);

// A window size asked for (by the settings, say) made one that can be opened: the design size
// when a side is not a positive number, else each side within kMinimumWindowSize and
// kMaximumWindowSize.
Size boundedWindowSize(Size requested);

}  // namespace platform::ui
