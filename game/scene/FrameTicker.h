#pragma once
// Turns the display's irregular frames into a fixed 60 Hz game clock: each call runs as many
// whole game frames as the time since the last call holds, carrying the rest over. A long stall
// runs a few frames to catch up and drops the remainder rather than fast-forwarding the game.
#include <functional>

class FrameTicker {
public:
    static constexpr double kFrameSeconds = 1.0 / 60;
    static constexpr int kMaxFramesPerCall = 4;

    // `now` is a monotonic time in seconds. Returns the number of frames run.
    int advanceTo(double now, const std::function<void()>& frame);
    void reset() { m_started = false; }

private:
    bool m_started = false;
    double m_last = 0;
    double m_pending = 0;
};
