/*
 * Draws a row of equal-width segments with a rounded outline, divider lines and one title image
 * per segment, and turns a finished tap into a new selected index. The segment width is the frame
 * width divided by the title count, and hit testing, drawing and title layout all use it. Each of
 * them returns early when there are no titles or the width is not positive. drawContent paints the
 * fill, outline and dividers, then the images that drawnTitles rasterizes; drawnTexts hands the
 * same list to callers.
 */
#include "platform/ui/SegmentedControl.h"

#include <cmath>

#include "platform/graphics/TextRasterizer.h"
#include "platform/ui/ViewPainter.h"

namespace platform::ui {

SegmentedControl::SegmentedControl(Rect frame, std::vector<std::string> titles)
    : Control(frame), m_titles(std::move(titles)) {}

void SegmentedControl::setTitles(std::vector<std::string> titles) {
    m_titles = std::move(titles);
    // Titles that shrink below the selection drop it to -1 rather than leave an index past the
    // end.
    if (m_selected >= int(m_titles.size())) m_selected = -1;
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    // Any out-of-range value, including a negative other than -1, is stored as -1.
    m_selected = index >= 0 && index < int(m_titles.size()) ? index : -1;
}

void SegmentedControl::trackingEnded(bool inside, Point location) {
    if (!inside || m_titles.empty() || frame().size.width <= 0) return;
    if (!bounds().containsPoint(location)) return;
    // Maps x to a segment: width 300 with 3 titles gives 100 per segment, so x 250 picks index 2;
    // the clamp keeps a point on the right edge at the last segment.
    int index = int(location.x / (frame().size.width / m_titles.size()));
    index = std::clamp(index, 0, int(m_titles.size()) - 1);
    // Tapping the segment that is already selected sends no event.
    if (index == m_selected) return;
    m_selected = index;
    sendActions(ValueChanged);
}

void SegmentedControl::drawContent(ViewPainter& painter) {
    Size size = frame().size;
    if (m_titles.empty() || size.width <= 0) return;
    double radius = std::min(4.0, size.height / 2);
    double w = size.width / m_titles.size();
    Color tint = m_tint;
    // A disabled control draws in the tint at 45% of its alpha.
    if (!isEnabled()) tint.a *= 0.45f;
    if (m_selected >= 0) {
        Rect seg{{m_selected * w, 0}, {w, size.height}};
        // Only the first, last or sole segment gets the corner radius, so a middle selection fills
        // a square-cornered segment between the dividers.
        painter.fillRoundedRect(
            seg, m_titles.size() == 1 || m_selected == 0 || m_selected == int(m_titles.size()) - 1 ? radius : 0, tint);
    }
    painter.strokeRoundedRect(Rect{{0, 0}, size}, radius, 1, tint);
    for (size_t i = 1; i < m_titles.size(); ++i) painter.drawLine({i * w, 0}, {i * w, size.height}, 1, tint);
    for (const DrawnText& title : drawnTitles(painter.scale()))
        if (title.image) painter.drawImage(title.image, title.rect);
}

std::vector<DrawnText> SegmentedControl::drawnTitles(double s) const {
    std::vector<DrawnText> titles;
    Size size = frame().size;
    if (m_titles.empty() || size.width <= 0) return titles;
    double w = size.width / m_titles.size();
    Color tint = m_tint;
    if (!isEnabled()) tint.a *= 0.45f;
    for (size_t i = 0; i < m_titles.size(); ++i) {
        DrawnText& title = titles.emplace_back();
        title.text = m_titles[i];
        title.room = Rect{{i * w + 3, 0}, {std::max(0.0, w - 6), size.height}};
        graphics::TextStyle& style = title.style;
        style.pointSize = m_fontSize;
        style.scale = s;
        // The selected title is white so it reads on the tint fill; the others use the tint.
        style.color = int(i) == m_selected ? Color::white() : tint;
        style.maxLines = 1;
        // The wrap width is in pixels: the room's point width times the scale.
        style.wrapWidthPx = int(title.room.size.width * s);
        title.image = graphics::TextRasterizer::shared().render(m_titles[i], style);
        if (!title.image) continue;
        double tw = title.image->pointWidth(), th = title.image->pointHeight();
        // Centred in its segment and snapped to device pixels: at scale 2, segment 1 of width 100
        // with a 40.3-point title gives x 129.85, and 129.85 * 2 = 259.7 rounds to 260, so 130
        // points.
        title.rect =
            Rect{{std::round((i * w + (w - tw) / 2) * s) / s, std::round((size.height - th) / 2 * s) / s}, {tw, th}};
    }
    return titles;
}

std::vector<DrawnText> SegmentedControl::drawnTexts(double scale) const {
    return drawnTitles(scale);
}

}  // namespace platform::ui
