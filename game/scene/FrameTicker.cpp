#include "game/scene/FrameTicker.h"

#include <algorithm>
#include <cmath>

int FrameTicker::advanceTo(double now, const std::function<void()>& frame) {
    if (!m_started || !std::isfinite(now)) {
        // The first call starts the clock and runs one frame, so a new scene shows at once.
        m_started = std::isfinite(now);
        m_last = now;
        m_pending = 0;
        if (frame) frame();
        return 1;
    }
    m_pending += std::max(0.0, now - m_last);
    m_last = now;
    int frames = 0;
    // A small tolerance keeps a 60 Hz display from alternating between 0 and 2 frames.
    while (m_pending >= kFrameSeconds - 1e-4 && frames < kMaxFramesPerCall) {
        m_pending -= kFrameSeconds;
        ++frames;
        if (frame) frame();
    }
    if (frames == kMaxFramesPerCall) m_pending = 0;
    m_pending = std::max(0.0, m_pending);
    return frames;
}
