#include "platform/ui/FramePacer.h"

#include <algorithm>

namespace platform::ui {

int FramePacer::takeDueTicks(double now) {
    if (m_lastTick == 0) m_lastTick = now;
    m_accumulator += now - m_lastTick;
    m_lastTick = now;
    // After a stall, catch up a little only.
    m_accumulator = std::min(m_accumulator, 5 * kFrameInterval);
    int ticks = 0;
    while (m_accumulator >= kFrameInterval) {
        m_accumulator -= kFrameInterval;
        ++ticks;
    }
    return ticks;
}

bool FramePacer::shouldDraw(double now, bool changed, bool ticked, bool moving, bool forced) {
    // A still screen is drawn only after input or work on the run loop (and the frame after),
    // while something moves, and every kIdleRedrawInterval as a safety net.
    if (changed) m_quietTicks = 0;
    if (!ticked) return false;
    if (moving) m_quietTicks = 0;
    if (m_quietTicks++ < 2 || forced || now - m_lastDraw >= kIdleRedrawInterval) {
        m_lastDraw = now;
        return true;
    }
    return false;
}

FramePacer::Sleep FramePacer::nextSleep(double now, bool forced, double secondsToNextTimer, bool eventsWake) const {
    // Until the next tick however near it is: looping without sleeping through the last
    // millisecond before each tick cost a few per cent of a core.
    const double wait = kFrameInterval - m_accumulator;
    const bool still = m_quietTicks > 2 && !forced;
    if (!still || !eventsWake) return {std::max(wait, 0.0), false};
    // A still screen (nothing moves, nothing draws each frame) needs no tick sixty times a
    // second: it sleeps until input, posted work, the next timer or the safety redraw.
    double until = kIdleRedrawInterval - (now - m_lastDraw);
    if (secondsToNextTimer >= 0) until = std::min(until, secondsToNextTimer);
    until = std::clamp(until, std::max(wait, 0.0), kIdleWait);
    return {until, true};
}

}  // namespace platform::ui
