#include "platform/graphics/ResizeSettling.h"

namespace platform::graphics {

ResizeSettling::Step ResizeSettling::frame(double size, double now) {
    Step step;
    if (!m_started) {
        m_started = true;
        m_size = size;
        return step;
    }
    if (size != m_size) {
        step.changed = true;
        m_size = size;
        if (!m_changed || now - m_lastChange >= kSettleSeconds) {
            step.letGo = true;  // a change after a still while
            m_letGoDue = false;
        } else {
            m_letGoDue = true;  // one of many: once they stop
        }
        m_giveBackDue = true;
        m_changed = true;
        m_lastChange = now;
        m_framesSinceChange = 0;
        return step;
    }
    ++m_framesSinceChange;
    if ((m_letGoDue || m_giveBackDue) && now - m_lastChange >= kSettleSeconds && m_framesSinceChange >= kSettleFrames) {
        step.letGo = m_letGoDue;
        step.giveBack = true;
        m_letGoDue = m_giveBackDue = false;
    }
    return step;
}

}  // namespace platform::graphics
