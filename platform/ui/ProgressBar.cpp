/*
 * Draws a rounded track with a fill whose width follows the progress, animating changes through
 * the view's animated values.
 */
#include "platform/ui/ProgressBar.h"

#include <algorithm>

#include "platform/ui/ViewPainter.h"

namespace platform::ui {

ProgressBar::ProgressBar(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void ProgressBar::setProgress(double progress, bool animated) {
    // Input is clamped: setProgress(1.4) stores 1.0 and -0.2 stores 0.
    progress = std::clamp(progress, 0.0, 1.0);
    // The old m_progress is passed as the start value, which is why the field is updated only
    // afterwards.
    if (animated)
        View::animate(0.25, [&] { setAnimatedValue(AnimatedProperty::Progress, m_progress, progress); });
    else
        View::performWithoutAnimation([&] { setAnimatedValue(AnimatedProperty::Progress, m_progress, progress); });
    m_progress = progress;
}

double ProgressBar::presentationProgress() const {
    return presentationValue(AnimatedProperty::Progress, m_progress);
}

void ProgressBar::drawContent(ViewPainter& painter) {
    Size size = frame().size;
    // The radius is capped at half the height, and the fill's at half its own width; a 200-wide
    // bar at progress 0.25 fills w = 50.
    double radius = std::min(cornerRadius(), size.height / 2);
    painter.fillRoundedRect(Rect{{0, 0}, size}, radius, m_track);
    double w = size.width * presentationProgress();
    if (w > 0) painter.fillRoundedRect(Rect{{0, 0}, {w, size.height}}, std::min(radius, w / 2), m_fill);
}

}  // namespace platform::ui
