#pragma once
// When a changing size has settled, and what the drawing lets go of then.
//
// SizeChanges is the one rule: a change after a still while (a window maximised, full screen)
// stands alone; a change within kSettleSeconds of the one before is one of a run (a live
// drag-resize changes the size every frame), and the run has settled once the size has held
// still for kSettleSeconds. The live resize (LiveResize) holds its frames by it, and the
// drawing memory lets go by it (ResizeSettling).
//
// ResizeSettling: when what was drawn for an earlier scale (or output size) is let go. Pictures
// of one exact size serve no other: they go at each change (`changed`), and the next frame draws
// its own into the memory they freed. What may serve the sizes around it (texts, whose pixel
// sizes repeat over nearby scales) goes at once after a change that stands alone, but through a
// run only once it has settled and kSettleFrames were drawn at the size (`letGo`): each frame of
// the drag does not empty the text cache and draw every text anew. Once settled, the memory
// freed is given back to the system (`giveBack`), once, not at each frame of the drag.

namespace platform::graphics {

class SizeChanges {
public:
    static constexpr double kSettleSeconds = 0.3;

    enum class Change {
        First,  // the first size seen
        None,   // the same as the last
        Alone,  // a change after a still while
        OfARun  // a change soon after another
    };
    // Called with each size (any value that changes with it) as it comes, and the time in
    // seconds (platform::Clock).
    Change see(double size, double now);
    bool started() const { return m_started; }
    // The last size seen.
    double size() const { return m_size; }
    // Whether the size has held still for kSettleSeconds (true when it never changed).
    bool settled(double now) const { return !m_changed || now - m_lastChange >= kSettleSeconds; }
    // Seconds until it has (0 when it has).
    double secondsToSettle(double now) const;

private:
    bool m_started = false;
    double m_size = 0;
    double m_lastChange = 0;
    bool m_changed = false;  // since the start
};

class ResizeSettling {
public:
    static constexpr double kSettleSeconds = SizeChanges::kSettleSeconds;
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
    SizeChanges m_changes;
    int m_framesSinceChange = 0;
    bool m_letGoDue = false;
    bool m_giveBackDue = false;
};

}  // namespace platform::graphics
