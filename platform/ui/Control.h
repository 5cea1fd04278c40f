#pragma once
// A view that turns touches into events (buttons, text fields, segmented controls) and sends
// them to the actions added for them. A control keeps the touches it receives.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

enum ControlEvent : uint32_t {
    TouchDown = 1u << 0,
    TouchUpInside = 1u << 1,
    TouchUpOutside = 1u << 2,
    TouchCancel = 1u << 3,
    ValueChanged = 1u << 4,
    EditingDidBegin = 1u << 5,
    EditingChanged = 1u << 6,
    EditingDidEnd = 1u << 7,
    EditingDidEndOnExit = 1u << 8,
};

enum class ControlState { Normal, Highlighted, Disabled, Selected };

class Control : public View {
public:
    using Action = std::function<void(Control* sender)>;
    using View::View;
    const char* className() const override { return "Control"; }

    void addAction(uint32_t events, Action action);
    void removeAllActions() { m_actions.clear(); }
    // Runs every action registered for `event`.
    void sendActions(ControlEvent event);

    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    // The look state: disabled over highlighted over selected over normal.
    ControlState state() const;
    bool isTracking() const { return m_tracking; }

    ViewPtr hitTest(Point p) override;
    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;

protected:
    // Touch tracking hooks for subclasses (a segmented control picks its segment on release).
    virtual void trackingEnded(bool inside, Point location) { (void)inside, (void)location; }
    bool touchIsInside(const TouchPtr& touch) const;

private:
    std::vector<std::pair<uint32_t, Action>> m_actions;
    bool m_enabled = true;
    bool m_highlighted = false;
    bool m_selected = false;
    int64_t m_trackingTouch = 0;
    bool m_tracking = false;
};

}  // namespace platform::ui
