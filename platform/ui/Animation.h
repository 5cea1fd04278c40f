#pragma once
// Time curves and the record of one running property animation. Animations run on the
// injectable clock: the value shown is computed from Clock::current().now() when it is read,
// and completions are one-shot timers on the main run loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::ui {

class View;

enum class AnimationCurve { Linear, EaseInOut, EaseIn, EaseOut, Default };

// The curve's progress for a time fraction t in [0, 1].
double applyCurve(AnimationCurve curve, double t);

// Animatable properties of a view. Layer keys (transform.scale, opacity) name two of them.
enum class AnimatedProperty : int {
    FrameX,
    FrameY,
    FrameWidth,
    FrameHeight,
    BoundsX,
    BoundsY,
    Alpha,
    Scale,
    Progress,
    Count
};

// Completion of a group of animations started together; runs once, after every member ended
// or was replaced, with `finished` false when any was interrupted.
struct AnimationGroup {
    int remaining = 0;
    bool interrupted = false;
    bool completed = false;
    std::function<void(bool finished)> completion;
    std::vector<std::pair<std::weak_ptr<View>, AnimatedProperty>> members;
    // An interrupted member posts the completion to the run loop (it ends inside a setter);
    // a member that ran out is ended from a run-loop timer, which calls it directly.
    void memberEnded(bool wasInterrupted);
};

struct PropertyAnimation {
    std::string key;  // "frame", "bounds", "opacity", "transform.scale", "progress"
    double from = 0;
    double to = 0;  // for presentation-only (layer) animations this is not the model value
    double start = 0;
    double duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    bool presentationOnly = false;  // ends at the model value whatever `to` says
    std::shared_ptr<AnimationGroup> group;

    double valueAt(double now) const;
    bool finishedAt(double now) const { return now >= start + duration; }
};

}  // namespace platform::ui
