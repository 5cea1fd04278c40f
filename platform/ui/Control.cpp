#include "platform/ui/Control.h"

namespace platform::ui {

namespace {
// A finger may stray this far outside the control and still count as inside, as on a phone.
constexpr double kTouchSlop = 40;
}  // namespace

void Control::addAction(uint32_t events, Action action) {
    if (action) m_actions.emplace_back(events, std::move(action));
}

void Control::sendActions(ControlEvent event) {
    // Keep the control alive while its actions run: one of them may remove it.
    ViewPtr keep = sharedFromThis();
    auto actions = m_actions;
    for (auto& [events, action] : actions)
        if (events & event) action(this);
}

void Control::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) m_highlighted = false;
}

ControlState Control::state() const {
    if (!m_enabled) return ControlState::Disabled;
    if (m_highlighted) return ControlState::Highlighted;
    if (m_selected) return ControlState::Selected;
    return ControlState::Normal;
}

ViewPtr Control::hitTest(Point p) {
    // A disabled control is not there for touches: they reach what lies beneath.
    if (!m_enabled) return nullptr;
    return View::hitTest(p);
}

bool Control::touchIsInside(const TouchPtr& touch) const {
    Point p = touch->locationInView(this);
    Rect b = bounds();
    return p.x >= b.minX() - kTouchSlop && p.x <= b.maxX() + kTouchSlop && p.y >= b.minY() - kTouchSlop &&
           p.y <= b.maxY() + kTouchSlop;
}

void Control::touchesBegan(const TouchList& touches) {
    if (touches.empty() || m_tracking || !m_enabled) return;
    m_tracking = true;
    m_trackingTouch = touches.front()->id;
    m_highlighted = true;
    sendActions(TouchDown);
}

void Control::touchesMoved(const TouchList& touches) {
    for (auto& t : touches)
        if (m_tracking && t->id == m_trackingTouch) m_highlighted = touchIsInside(t);
}

void Control::touchesEnded(const TouchList& touches) {
    for (auto& t : touches) {
        if (!m_tracking || t->id != m_trackingTouch) continue;
        m_tracking = false;
        m_trackingTouch = 0;
        m_highlighted = false;
        bool inside = touchIsInside(t);
        trackingEnded(inside, t->locationInView(this));
        sendActions(inside ? TouchUpInside : TouchUpOutside);
    }
}

void Control::touchesCancelled(const TouchList& touches) {
    for (auto& t : touches) {
        if (!m_tracking || t->id != m_trackingTouch) continue;
        m_tracking = false;
        m_trackingTouch = 0;
        m_highlighted = false;
        sendActions(TouchCancel);
    }
}

}  // namespace platform::ui
