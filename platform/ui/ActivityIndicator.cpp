/*
 * Draws a twelve-spoke spinner whose brightest spoke steps round once a second, counted from the
 * start time. Starting and stopping also show and hide the view, as hidesWhenStopped sets.
 */
#include "platform/ui/ActivityIndicator.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/ViewPainter.h"

namespace platform::ui {

ActivityIndicator::ActivityIndicator(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
    setHidden(true);
}

void ActivityIndicator::startAnimating() {
    // Starting again while already animating keeps the current phase.
    if (!m_animating) m_startTime = Clock::current().now();
    m_animating = true;
    setHidden(false);
}

void ActivityIndicator::stopAnimating() {
    m_animating = false;
    if (m_hidesWhenStopped) setHidden(true);
}

void ActivityIndicator::setHidesWhenStopped(bool hides) {
    m_hidesWhenStopped = hides;
    // Takes effect at once only while stopped; a running spinner stays visible.
    if (!m_animating) setHidden(hides);
}

void ActivityIndicator::drawContent(ViewPainter& painter) {
    Size size = frame().size;
    double r = std::min(size.width, size.height) / 2;
    if (r <= 0) return;
    Point c{size.width / 2, size.height / 2};
    // The fraction of the current second, times 12, picks the lead spoke. After 0.5 s that is
    // spoke 6.
    int lead = m_animating ? int(std::floor(std::fmod(Clock::current().now() - m_startTime, 1.0) * 12)) : 0;
    double width = std::max(1.5, r * 0.16);
    for (int i = 0; i < 12; ++i) {
        double angle = (i / 12.0) * 2 * M_PI - M_PI / 2;
        // Counts the steps behind the lead, wrapped into 0..11. The lead has age 0 and full alpha;
        // age 11 keeps 3/14 of it.
        int age = ((lead - i) % 12 + 12) % 12;
        Color color = m_color;
        // A stopped but visible spinner shows every spoke at half alpha.
        color.a *= float(m_animating ? 1.0 - age / 14.0 : 0.5);
        Point a{c.x + std::cos(angle) * r * 0.45, c.y + std::sin(angle) * r * 0.45};
        Point b{c.x + std::cos(angle) * r * 0.95, c.y + std::sin(angle) * r * 0.95};
        painter.drawLine(a, b, width, color);
    }
}

}  // namespace platform::ui
