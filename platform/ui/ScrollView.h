#pragma once
// A view whose bounds origin (the content offset) the player drags. A touch that starts on a
// control inside still reaches the control; once it moves more than 10 points along a
// scrollable axis the scroll view takes it over and the control's touch is cancelled. Content
// that lies outside the view's frame is not drawn.
#include <functional>

#include "platform/ui/View.h"

namespace platform::ui {

class ScrollView : public View {
public:
    // Clips to its bounds from the start: content scrolled past an edge is out of view.
    explicit ScrollView(Rect frame = {});
    const char* className() const override { return "ScrollView"; }

    Size contentSize() const { return m_contentSize; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    // The largest offset on each axis (0 when the content fits).
    Point maxContentOffset() const;

    bool isPagingEnabled() const { return m_paging; }
    void setPagingEnabled(bool paging) { m_paging = paging; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontal = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVertical; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVertical = shows; }

    bool isDragging() const { return m_dragging; }
    // The scroll indicators show while the content moves.
    void drawOverlay(ViewPainter& painter) override;
    bool isAnimatingContent() const override { return m_dragging || m_decelerating; }
    bool isDecelerating() const { return m_decelerating; }

    // Delegate callbacks.
    std::function<void(ScrollView&)> onScroll;
    std::function<void(ScrollView&)> onBeginDragging;
    std::function<void(ScrollView&, bool willDecelerate)> onEndDragging;
    std::function<void(ScrollView&)> onEndDecelerating;

    // Driven by the window for every touch that starts inside this view.
    void dragTouchBegan(const TouchPtr& touch);
    // True once this view drags with the touch (it then keeps it).
    bool dragTouchMoved(const TouchPtr& touch);
    void dragTouchEnded(const TouchPtr& touch, bool wasDragging);
    void dragTouchCancelled(const TouchPtr& touch);
    // Wheel scrolling, in notches of the wheel (positive: down and right), fractions of one
    // from a touchpad's smooth scroll. A notch moves the content by wheelStep(), as a drag of
    // that distance would, and no further than the ends; a paging view turns a page a notch
    // (a touchpad's small steps add up to one first). A view that scrolls only sideways takes
    // the vertical wheel as sideways. A step that would carry the content past the end it rests
    // at answers as a drag there (drag begin and end); one that moves nothing else raises
    // nothing. False when this view cannot move that way.
    bool scrollWheel(double notchesX, double notchesY);
    // How far one notch moves the content: about three lines of a list.
    virtual double wheelStep() const { return 3 * kWheelLine; }
    static constexpr double kWheelLine = 40;

protected:
    // A touch that began here ended without a drag (a tap); the table picks its row here.
    virtual void tapEnded(const TouchPtr& touch) { (void)touch; }
    Point clampedOffset(Point offset) const;

private:
    bool canScrollX() const;
    bool canScrollY() const;
    void settle(Point velocity);

    Size m_contentSize;
    bool m_paging = false;
    bool m_bounces = true;
    bool m_scrollEnabled = true;
    bool m_showsHorizontal = true;
    bool m_showsVertical = true;
    bool m_dragging = false;
    bool m_decelerating = false;
    bool m_tracking = false;
    int64_t m_touchId = 0;
    Point m_startLocation;
    Point m_startOffset;
    struct Sample {
        Point location;
        double time;
    };
    std::vector<Sample> m_samples;
    Point m_wheelPages;  // notches towards the next page not yet turned (paging only)
};

}  // namespace platform::ui
