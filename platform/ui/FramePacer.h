#pragma once
// The window host's pacing: a fixed 60 Hz tick whatever the display does, which frames are
// drawn (a still screen is not drawn again sixty times a second), and how long the loop may
// sleep before the next look. Times are seconds of a monotonic clock, given by the caller.
namespace platform::ui {

class FramePacer {
public:
    static constexpr double kFrameInterval = 1.0 / 60.0;
    // How often a still screen is drawn again anyway. Every change the host can know of (input,
    // the window shown again, run-loop work, frame callbacks, animations) draws at once; this
    // is only a safety net, and each draw of a still menu costs as much as a moving one.
    static constexpr double kIdleRedrawInterval = 2.0;
    // The longest a still screen sleeps between looks at the frame callbacks (those that only
    // watch, as the screenshot signal's) when nothing else wakes it.
    static constexpr double kIdleWait = 0.25;

    // How many ticks are due at `now`; after a stall only a few, not every one missed.
    int takeDueTicks(double now);
    // Whether to draw after this pass. `changed`: input or run-loop work came; `ticked`: ticks
    // ran; `moving`: something changes on screen every frame; `forced`: a draw is wanted anyway
    // (a screenshot). Records the draw when it answers true.
    bool shouldDraw(double now, bool changed, bool ticked, bool moving, bool forced);

    // How long to sleep after a pass, and whether to wait on the window system's events for it
    // (a still screen, where `eventsWake`: input and posted work wake such a wait) or on the
    // run loop.
    struct Sleep {
        double seconds = 0;
        bool untilEvent = false;
    };
    // `secondsToNextTimer`: the run loop's next timer, negative without one.
    Sleep nextSleep(double now, bool forced, double secondsToNextTimer, bool eventsWake) const;

private:
    double m_lastTick = 0;
    double m_accumulator = 0;
    double m_lastDraw = 0;
    int m_quietTicks = 0;  // ticks since the screen last had a reason to change
};

}  // namespace platform::ui
