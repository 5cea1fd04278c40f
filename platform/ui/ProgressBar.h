#pragma once
// A horizontal bar filled to a fraction; changes can animate.
#include "platform/ui/View.h"

namespace platform::ui {

class ProgressBar : public View {
public:
    explicit ProgressBar(Rect frame = {});
    const char* className() const override { return "ProgressBar"; }

    double progress() const { return m_progress; }
    // Clamped to 0..1; animated changes slide over 0.25 s.
    void setProgress(double progress, bool animated = false);
    double presentationProgress() const;
    Color trackTintColor() const { return m_track; }
    void setTrackTintColor(Color c) { m_track = c; }
    Color progressTintColor() const { return m_fill; }
    void setProgressTintColor(Color c) { m_fill = c; }

    void drawContent(ViewPainter& painter) override;

private:
    double m_progress = 0;
    Color m_track = Color::rgb(183, 183, 183);
    Color m_fill = Color::rgb(0, 122, 255);
};

}  // namespace platform::ui
