/*
 * SizeChanges sorts each size change by the time since the one before, and ResizeSettling turns
 * those kinds into each frame's Step flags.
 */
#include "platform/graphics/ResizeSettling.h"

namespace platform::graphics {

SizeChanges::Change SizeChanges::see(double size, double now) {
    if (!m_started) {
        m_started = true;
        m_size = size;
        return Change::First;
    }
    if (size == m_size) return Change::None;
    // This is judged before the time is updated: changes at 1.0 s and 1.1 s make the second
    // OfARun, and one at 1.5 s then stands Alone.
    const bool alone = settled(now);
    m_changed = true;
    m_lastChange = now;
    m_size = size;
    return alone ? Change::Alone : Change::OfARun;
}

double SizeChanges::secondsToSettle(double now) const {
    if (!m_changed) return 0;
    const double left = m_lastChange + kSettleSeconds - now;
    return left > 0 ? left : 0;
}

ResizeSettling::Step ResizeSettling::frame(double size, double now) {
    Step step;
    const SizeChanges::Change change = m_changes.see(size, now);
    if (change == SizeChanges::Change::First) return step;
    if (change != SizeChanges::Change::None) {
        step.changed = true;
        if (change == SizeChanges::Change::Alone) {
            step.letGo = true;
            m_letGoDue = false;
        } else {
            m_letGoDue = true;  // one of a run: once it has settled
        }
        m_giveBackDue = true;
        m_framesSinceChange = 0;
        return step;
    }
    // Only unchanged frames are counted, so after a run's last change two still frames and 0.3 s
    // must both pass before giveBack.
    ++m_framesSinceChange;
    if ((m_letGoDue || m_giveBackDue) && m_changes.settled(now) && m_framesSinceChange >= kSettleFrames) {
        step.letGo = m_letGoDue;
        step.giveBack = true;
        m_letGoDue = m_giveBackDue = false;
    }
    return step;
}

}  // namespace platform::graphics
