#pragma once
// When what was drawn for an earlier scale (or output size) is let go. Pictures of one exact
// size serve no other: they go at each change (`changed`), and the next frame draws its own into
// the memory they freed. What may serve the sizes around it (texts, whose pixel sizes repeat
// over nearby scales) goes at once after a single change (a window maximised, full screen), but
// while the size keeps changing (a live drag-resize changes it every frame) only once it has held
// still for kSettleSeconds and kSettleFrames (`letGo`): each frame of the drag does not empty the
// text cache and draw every text anew. Once settled, the memory freed is given back to the
// system (`giveBack`), once, not at each frame of the drag.

namespace platform::graphics {

class ResizeSettling {
public:
    static constexpr double kSettleSeconds = 0.3;
    // Frames drawn at the settled size first (the window's old pixels go at the next present).
    static constexpr int kSettleFrames = 2;

    struct Step {
        bool changed = false;   // the size is another than the last frame's
        bool letGo = false;     // let go of what may serve nearby sizes too (texts)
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
