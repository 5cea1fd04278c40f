/*
 * The base recogniser keeps a state and a location in window coordinates, and on recognising sets
 * its state and calls its handler. The tap recogniser follows the first touch of a gesture and
 * resets when a touch begins with none active. It fails on a second finger, on a move beyond the
 * slop from the start, or on a release after the time limit; otherwise it recognises at touch-up.
 */
#include "platform/ui/GestureRecognizer.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/View.h"

namespace platform::ui {

namespace {
constexpr double kTapSlop = 10;
constexpr double kTapMaxDuration = 0.8;
}  // namespace

Point GestureRecognizer::locationInView(const View* view) const {
    // Without a view, the stored window coordinates come back unchanged.
    return view ? view->convertPointFromView(m_location, nullptr) : m_location;
}

void GestureRecognizer::touchCancelled(const TouchPtr&) {
    fail();
}

void GestureRecognizer::reset() {
    m_state = State::Possible;
}

void GestureRecognizer::recognize() {
    m_state = State::Recognized;
    if (m_handler) m_handler(*this);
}

void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
    m_activeTouches = 0;
}

void TapGestureRecognizer::touchBegan(const TouchPtr& touch) {
    if (m_activeTouches == 0) reset();  // a new gesture starts
    // The count rises for every finger, even after a failure, so the next touch starts afresh only
    // once touchEnded has brought it back to zero.
    if (m_activeTouches++ > 0) {
        fail();  // a second finger makes it no single tap
        return;
    }
    m_touchId = touch->id;
    m_start = touch->windowLocation;
    m_location = touch->windowLocation;
    m_startTime = Clock::current().now();
}

void TapGestureRecognizer::touchMoved(const TouchPtr& touch) {
    if (touch->id != m_touchId) return;
    // The distance is measured from the touch-down point, not from the last move: two 6-point
    // drifts the same way total 12 and fail against the 10-point slop.
    if (std::hypot(touch->windowLocation.x - m_start.x, touch->windowLocation.y - m_start.y) > kTapSlop) fail();
}

void TapGestureRecognizer::touchEnded(const TouchPtr& touch) {
    // Counted down for every touch, even one this recogniser is not following, and never below
    // zero.
    m_activeTouches = std::max(0, m_activeTouches - 1);
    if (touch->id != m_touchId || state() != State::Possible) return;
    // Checks the slop again with the lift-off point, which can lie farther out than the last move.
    touchMoved(touch);
    if (state() != State::Possible) return;
    if (Clock::current().now() - m_startTime > kTapMaxDuration) {
        fail();
        return;
    }
    m_location = touch->windowLocation;
    recognize();
}

}  // namespace platform::ui
