#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/ViewPainter.h"

namespace platform::ui {

namespace {
constexpr double kDragSlop = 10;
// A paging view turns by where the drag left it (past half a page), unless the touch left it
// faster than this: a flick turns a page whatever the distance. A slow drag of most of a page in
// a second is no flick.
constexpr double kPageFlickVelocity = 800;  // points per second
constexpr double kPageDuration = 0.25;
constexpr double kDecelerationDuration = 0.4;
constexpr double kMomentum = 0.3;  // seconds of travel at release speed
}  // namespace

ScrollView::ScrollView(Rect frame) : View(frame) {
    setClipsToBounds(true);
}

void ScrollView::setContentSize(Size size) {
    m_contentSize = size;
}

Point ScrollView::maxContentOffset() const {
    return {std::max(0.0, m_contentSize.width - frame().size.width),
            std::max(0.0, m_contentSize.height - frame().size.height)};
}

Point ScrollView::clampedOffset(Point offset) const {
    Point max = maxContentOffset();
    return {std::clamp(offset.x, 0.0, max.x), std::clamp(offset.y, 0.0, max.y)};
}

bool ScrollView::canScrollX() const {
    return m_scrollEnabled && m_contentSize.width > frame().size.width;
}
bool ScrollView::canScrollY() const {
    return m_scrollEnabled && m_contentSize.height > frame().size.height;
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    if (animated) {
        View::animate(
            kPageDuration, [&] { setBoundsOrigin(offset); }, nullptr, 0, AnimationCurve::EaseOut);
    } else {
        View::performWithoutAnimation([&] { setBoundsOrigin(offset); });
    }
    setNeedsLayout();
    if (onScroll) onScroll(*this);
}

void ScrollView::dragTouchBegan(const TouchPtr& touch) {
    if (m_tracking) return;  // one finger drags at a time
    m_tracking = true;
    m_touchId = touch->id;
    m_startLocation = touch->windowLocation;
    if (m_decelerating || hasAnimations()) {
        // A finger stops a moving page where it is.
        Point shown = presentationBoundsOrigin();
        View::performWithoutAnimation([&] { setBoundsOrigin(shown); });
        m_decelerating = false;
    }
    m_startOffset = contentOffset();
    m_samples.assign(1, Sample{touch->windowLocation, Clock::current().now()});
}

bool ScrollView::dragTouchMoved(const TouchPtr& touch) {
    if (!m_tracking || touch->id != m_touchId) return false;
    double dx = touch->windowLocation.x - m_startLocation.x;
    double dy = touch->windowLocation.y - m_startLocation.y;
    if (!m_dragging) {
        bool horizontal = canScrollX() && std::fabs(dx) > kDragSlop && std::fabs(dx) >= std::fabs(dy);
        bool vertical = canScrollY() && std::fabs(dy) > kDragSlop && std::fabs(dy) >= std::fabs(dx);
        if (!horizontal && !vertical) return false;
        m_dragging = true;
        // The content follows the touch from where it crossed the slop, so it does not jump by
        // the slop, nor lose what a coarse first move (a mouse's) went beyond it; along an axis
        // the touch has not taken yet, from here.
        const Point at = touch->windowLocation;
        m_startLocation.x = horizontal ? m_startLocation.x + std::copysign(kDragSlop, dx) : at.x;
        m_startLocation.y = vertical ? m_startLocation.y + std::copysign(kDragSlop, dy) : at.y;
        dx = at.x - m_startLocation.x;
        dy = at.y - m_startLocation.y;
        m_startOffset = contentOffset();
        if (onBeginDragging) onBeginDragging(*this);
    }
    Point target{canScrollX() ? m_startOffset.x - dx : m_startOffset.x,
                 canScrollY() ? m_startOffset.y - dy : m_startOffset.y};
    Point clamped = clampedOffset(target);
    if (m_bounces) {
        // Past an edge the content follows at half speed.
        target = {clamped.x + (target.x - clamped.x) / 2, clamped.y + (target.y - clamped.y) / 2};
    } else {
        target = clamped;
    }
    View::performWithoutAnimation([&] { setBoundsOrigin(target); });
    setNeedsLayout();
    double now = Clock::current().now();
    m_samples.push_back(Sample{touch->windowLocation, now});
    while (m_samples.size() > 2 && now - m_samples.front().time > 0.1) m_samples.erase(m_samples.begin());
    if (onScroll) onScroll(*this);
    return true;
}

void ScrollView::dragTouchEnded(const TouchPtr& touch, bool wasDragging) {
    if (!m_tracking || touch->id != m_touchId) return;
    m_tracking = false;
    if (!wasDragging || !m_dragging) {
        m_dragging = false;
        tapEnded(touch);
        return;
    }
    m_dragging = false;
    Point velocity;  // of the offset, points per second
    if (m_samples.size() >= 2) {
        const Sample& a = m_samples.front();
        Sample b{touch->windowLocation, Clock::current().now()};
        double dt = b.time - a.time;
        if (dt > 0.001) velocity = {-(b.location.x - a.location.x) / dt, -(b.location.y - a.location.y) / dt};
    }
    settle(velocity);
}

void ScrollView::dragTouchCancelled(const TouchPtr& touch) {
    if (!m_tracking || touch->id != m_touchId) return;
    m_tracking = false;
    if (m_dragging) {
        m_dragging = false;
        settle({0, 0});
    }
}

void ScrollView::settle(Point velocity) {
    Point offset = contentOffset();
    Point target;
    double duration = kDecelerationDuration;
    if (m_paging && frame().size.width > 0 && frame().size.height > 0) {
        auto page = [](double off, double pageSize, double v, double maxOffset) {
            double p = std::round(off / pageSize);
            if (v > kPageFlickVelocity) p = std::floor(off / pageSize) + 1;
            if (v < -kPageFlickVelocity) p = std::ceil(off / pageSize) - 1;
            return std::clamp(p * pageSize, 0.0, maxOffset);
        };
        Point max = maxContentOffset();
        target = {canScrollX() ? page(offset.x, frame().size.width, velocity.x, max.x) : offset.x,
                  canScrollY() ? page(offset.y, frame().size.height, velocity.y, max.y) : offset.y};
        duration = kPageDuration;
    } else {
        target = clampedOffset({offset.x + velocity.x * kMomentum, offset.y + velocity.y * kMomentum});
    }
    bool willDecelerate = std::fabs(target.x - offset.x) > 0.5 || std::fabs(target.y - offset.y) > 0.5;
    if (onEndDragging) onEndDragging(*this, willDecelerate);
    if (!willDecelerate) {
        if (target != offset) View::performWithoutAnimation([&] { setBoundsOrigin(target); });
        return;
    }
    m_decelerating = true;
    std::weak_ptr<View> weak = sharedFromThis();
    View::animate(
        duration, [&] { setBoundsOrigin(target); },
        [weak](bool) {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!self || !self->m_decelerating) return;
            self->m_decelerating = false;
            self->setNeedsLayout();
            if (self->onScroll) self->onScroll(*self);
            if (self->onEndDecelerating) self->onEndDecelerating(*self);
        },
        0, AnimationCurve::EaseOut);
    setNeedsLayout();
}

bool ScrollView::scrollWheel(double notchesX, double notchesY) {
    if (canScrollX() && !canScrollY() && notchesX == 0) std::swap(notchesX, notchesY);
    const bool x = canScrollX() && notchesX != 0;
    const bool y = canScrollY() && notchesY != 0;
    if (!x && !y) return false;
    if (m_dragging) return true;  // a finger holds the content
    const Point offset = contentOffset();
    const Point max = maxContentOffset();
    // Where the step would take the content were there no ends.
    Point wanted = offset;
    if (m_paging) {
        // One page a notch from the page shown; smaller steps add up (a change of direction
        // starts anew) and move nothing until they make a page.
        auto turn = [](double& pending, double notches, double off, double page) {
            if (page <= 0) return off;
            pending = (pending > 0) == (notches > 0) ? pending + notches : notches;
            if (std::fabs(pending) < 1 - 1e-9) return off;
            const double pages = pending > 0 ? std::floor(pending + 1e-9) : std::ceil(pending - 1e-9);
            pending -= pages;
            return (std::round(off / page) + pages) * page;
        };
        if (x) wanted.x = turn(m_wheelPages.x, notchesX, offset.x, frame().size.width);
        if (y) wanted.y = turn(m_wheelPages.y, notchesY, offset.y, frame().size.height);
    } else {
        const double step = wheelStep();
        wanted = {offset.x + (x ? notchesX * step : 0), offset.y + (y ? notchesY * step : 0)};
    }
    const Point target = clampedOffset(wanted);
    if (target == offset) {
        // A step that would carry the content past the end it rests at answers as a finger's
        // drag there would (the guide's last page starts the game); one that moves nothing
        // (steps adding up to a page, or away from an end) raises nothing.
        if (wanted != offset) {
            if (onBeginDragging) onBeginDragging(*this);
            if (onEndDragging) onEndDragging(*this, false);
        }
        return true;
    }
    setContentOffset(target, m_paging);
    if (onEndDecelerating) onEndDecelerating(*this);
    return true;
}

}  // namespace platform::ui

namespace platform::ui {

void ScrollView::drawOverlay(ViewPainter& painter) {
    if (!m_dragging && !m_decelerating) return;
    const Color bar{0, 0, 0, 0.35f};
    const double thickness = 3, inset = 2;
    Size view = frame().size;
    Point offset = presentationBoundsOrigin();  // drawing is in content coordinates
    auto span = [](double viewLength, double contentLength, double off) {
        double length = std::max(20.0, viewLength * viewLength / contentLength);
        double travel = viewLength - length;
        double maxOff = contentLength - viewLength;
        double at = maxOff > 0 ? travel * std::clamp(off / maxOff, 0.0, 1.0) : 0;
        return std::pair<double, double>{at, length};
    };
    if (m_showsVertical && canScrollY()) {
        auto [at, length] = span(view.height - 2 * inset, m_contentSize.height, offset.y);
        painter.fillRoundedRect(
            makeRect(offset.x + view.width - thickness - inset, offset.y + inset + at, thickness, length),
            thickness / 2, bar);
    }
    if (m_showsHorizontal && canScrollX()) {
        auto [at, length] = span(view.width - 2 * inset, m_contentSize.width, offset.x);
        painter.fillRoundedRect(
            makeRect(offset.x + inset + at, offset.y + view.height - thickness - inset, length, thickness),
            thickness / 2, bar);
    }
}

}  // namespace platform::ui
