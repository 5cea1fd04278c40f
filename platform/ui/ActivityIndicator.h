#pragma once
// The turning spinner: twelve spokes whose brightness runs round once a second.
#include "platform/ui/View.h"

namespace platform::ui {

class ActivityIndicator : public View {
public:
    explicit ActivityIndicator(Rect frame = {});
    const char* className() const override { return "ActivityIndicator"; }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    // Hidden while stopped (the default).
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);
    Color color() const { return m_color; }
    void setColor(Color color) { m_color = color; }

    Size intrinsicContentSize() const override { return {37, 37}; }
    void drawContent(ViewPainter& painter) override;
    bool isAnimatingContent() const override { return m_animating && !isHidden(); }

private:
    bool m_animating = false;
    bool m_hidesWhenStopped = true;
    double m_startTime = 0;
    Color m_color = Color::white();
};

}  // namespace platform::ui
