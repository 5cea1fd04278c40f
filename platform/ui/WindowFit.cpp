#include "platform/ui/WindowFit.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

WindowFit fitWindow(Size window) {
    WindowFit fit;
    double w = std::max(1.0, window.width), h = std::max(1.0, window.height);
    // The part of the window the canvas covers: the whole window when its shape is in range.
    // Its sides are whole units, as are the bars, so that no edge of the canvas falls inside a
    // pixel: a row or column only partly covered shows the window's white through it.
    double aw = w, ah = h;
    if (w / h < kMinimumAspect)
        ah = std::max(1.0, std::floor(w / kMinimumAspect));
    else if (w / h > kMaximumAspect)
        aw = std::max(1.0, std::floor(h * kMaximumAspect));
    fit.area = Rect{{std::floor((w - aw) / 2), std::floor((h - ah) / 2)}, {aw, ah}};
    fit.uiScale = std::min(aw / kDesignSize.width, ah / kDesignSize.height);
    // The side that sets the scale is exactly the design's; the other is at least as long.
    fit.canvas = {std::max(kDesignSize.width, aw / fit.uiScale), std::max(kDesignSize.height, ah / fit.uiScale)};
    return fit;
}

Size boundedWindowSize(Size requested) {
    // Also false for NaN.
    if (!(requested.width > 0 && requested.height > 0)) return kDesignSize;
    return {std::clamp(requested.width, kMinimumWindowSize.width, kMaximumWindowSize.width),
            std::clamp(requested.height, kMinimumWindowSize.height, kMaximumWindowSize.height)};
}

}  // namespace platform::ui
