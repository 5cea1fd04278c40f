#pragma once
// When pictures drawn for an earlier scale (or output size) are let go. A single change (a
// window maximised, full screen, a step of the tests) lets go at once. While the size keeps
// changing (a live drag-resize changes it every frame), nothing more is let go until it has
// held still for kSettleSeconds and kSettleFrames: caches bounded by their own limits keep what the
// drag draws meanwhile, so that each of its frames does not empty them all, draw every text
// anew and give memory back to the system. Once settled, the memory freed is given back too.

namespace platform::graphics {

class ResizeSettling {
public:
    static constexpr double kSettleSeconds = 0.3;
    // Frames drawn at the settled size first (the window's old pixels go at the next present).
    static constexpr int kSettleFrames = 2;

    struct Step {
        bool letGo = false;     // let go of what was drawn for other sizes
        bool giveBack = false;  // give the memory freed back to the system
    };
    // Called once a frame with the frame's scale or size (any value that changes with it) and
    // the time in seconds (platform::Clock).
    Step frame(double size, double now);

private:
    bool m_started = false;
    double m_size = 0;
    double m_lastChange = 0;
    bool m_changed = false;  // since the start
    int m_framesSinceChange = 0;
    bool m_letGoDue = false;
    bool m_giveBackDue = false;
};

}  // namespace platform::graphics
