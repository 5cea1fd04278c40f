#pragma once
// One finger (or the mouse) on the window, from touch-down until it ends.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace platform::ui {

class View;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int64_t id = 0;        // the mouse is kMouseTouchId
    Point windowLocation;  // points, window coordinates
    Point previousWindowLocation;
    TouchPhase phase = TouchPhase::Began;
    double timestamp = 0;      // Clock::current().now() of the last change
    std::weak_ptr<View> view;  // the view hit at touch-down; fixed until the touch ends

    // The location in `view`'s coordinates (window coordinates for nullptr).
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
};

inline constexpr int64_t kMouseTouchId = -1;

// A desktop key or button held down that is not a touch: sent to the top screen, which may
// map it onto one of its controls (ViewController::pressBegan / pressEnded).
enum class Press { Escape, Space, SecondaryButton };

using TouchPtr = std::shared_ptr<Touch>;
using TouchList = std::vector<TouchPtr>;

}  // namespace platform::ui
