/*
 * Turns a time fraction into eased progress and reads an animation's value at a given moment.
 * applyCurve clamps the fraction and maps it through a fixed cubic Bezier for each curve, valueAt
 * interpolates between from and to by that progress, and memberEnded counts a group's members down
 * and runs the group's completion once.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace platform::ui {

namespace {

// y of a cubic Bezier timing curve through (0,0), (x1,y1), (x2,y2), (1,1) at time x.
double bezier(double x1, double y1, double x2, double y2, double x) {
    auto coord = [](double a, double b, double t) {
        double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // Bisection on the curve parameter: the x coordinate rises from 0 to 1, so 40 halvings of [0,
    // 1] find the t whose x matches to about 1e-12, and y is then read at that t.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (coord(x1, x2, t) < x)
            lo = t;
        else
            hi = t;
    }
    return coord(y1, y2, t);
}

}  // namespace

double applyCurve(AnimationCurve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case AnimationCurve::Linear:
            return t;
        case AnimationCurve::EaseInOut:
            return bezier(0.42, 0, 0.58, 1, t);
        case AnimationCurve::EaseIn:
            return bezier(0.42, 0, 1, 1, t);
        case AnimationCurve::EaseOut:
            return bezier(0, 0, 0.58, 1, t);
        case AnimationCurve::Default:
            return bezier(0.25, 0.1, 0.25, 1, t);
    }
    return t;
}

double PropertyAnimation::valueAt(double now) const {
    if (now <= start) return from;
    // A zero or negative duration jumps straight to the end value instead of dividing by it.
    if (duration <= 0 || now >= start + duration) return to;
    return from + (to - from) * applyCurve(curve, (now - start) / duration);
}

void AnimationGroup::memberEnded(bool wasInterrupted) {
    if (wasInterrupted) interrupted = true;
    if (--remaining > 0 || completed) return;
    completed = true;
    if (!completion) return;
    auto done = std::move(completion);
    completion = nullptr;
    if (!wasInterrupted) {
        done(!interrupted);
        return;
    }
    RunLoop::main().post([done = std::move(done)] { done(false); });
}

}  // namespace platform::ui
