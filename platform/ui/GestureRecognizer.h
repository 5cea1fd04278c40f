#pragma once
// Gesture recognisers watch the touches of the view they are attached to (and of its
// subviews) beside the views themselves. A touch that lands on an enabled control is not
// shown to recognisers above that control, so a tap recogniser never steals a button's tap.
#include <functional>
#include <memory>

#include "platform/ui/Touch.h"

namespace platform::ui {

class View;

class GestureRecognizer {
public:
    enum class State { Possible, Recognized, Failed };
    using Handler = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Handler handler) : m_handler(std::move(handler)) {}
    virtual ~GestureRecognizer() = default;

    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    State state() const { return m_state; }
    // Where the gesture happened, in `view`'s coordinates.
    Point locationInView(const View* view) const;

    virtual void touchBegan(const TouchPtr& touch) = 0;
    virtual void touchMoved(const TouchPtr& touch) = 0;
    virtual void touchEnded(const TouchPtr& touch) = 0;
    virtual void touchCancelled(const TouchPtr& touch);
    // Back to Possible when a new gesture starts.
    virtual void reset();

protected:
    void recognize();
    void fail() { m_state = State::Failed; }
    Point m_location;  // window coordinates

private:
    friend class View;
    View* m_view = nullptr;
    bool m_enabled = true;
    State m_state = State::Possible;
    Handler m_handler;
};

// A single tap: touch-down and touch-up within 10 points and 0.8 s.
class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    void touchBegan(const TouchPtr& touch) override;
    void touchMoved(const TouchPtr& touch) override;
    void touchEnded(const TouchPtr& touch) override;
    void reset() override;

private:
    int64_t m_touchId = 0;
    int m_activeTouches = 0;
    Point m_start;
    double m_startTime = 0;
};

}  // namespace platform::ui
