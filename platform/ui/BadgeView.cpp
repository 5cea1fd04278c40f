/*
 * Keeps a count badge as a tagged subview of its target that takes no touches. badgeOn reuses a
 * BadgeView already among the target's subviews or adds a new one. Each setter then places the
 * badge again, sizing it from the measured text and setting both its frame and two centre
 * constraints against the target's top trailing corner.
 */
#include "platform/ui/BadgeView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/TextRasterizer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewPainter.h"

namespace platform::ui {

namespace {
constexpr int64_t kBadgeTag = -7001;  // how a target finds its badge again
}

BadgeView::BadgeView() {
    setUserInteractionEnabled(false);
    setHidden(true);
    setTag(kBadgeTag);
}

std::shared_ptr<BadgeView> BadgeView::badgeOn(const ViewPtr& target) {
    if (!target) return nullptr;
    // Matched by type, not by tag: the first BadgeView subview found is returned.
    for (auto& child : target->subviews())
        if (auto badge = std::dynamic_pointer_cast<BadgeView>(child)) return badge;
    auto badge = std::make_shared<BadgeView>();
    target->addSubview(badge);
    badge->updatePlacement();
    return badge;
}

std::string BadgeView::textForValue(int64_t value) {
    if (value <= 0) return "";
    // For example, 5 shows "5", 100 shows "99+", and 0 or -3 shows nothing.
    if (value > 99) return "99+";
    return std::to_string(value);
}

void BadgeView::setValue(int64_t value) {
    m_value = value;
    setHidden(value <= 0);
    updatePlacement();
}

void BadgeView::setFontSize(double size) {
    // A zero or negative size is replaced by 1.
    m_fontSize = size > 0 ? size : 1;
    updatePlacement();
}

void BadgeView::setCenterOffset(Point offset) {
    m_offset = offset;
    updatePlacement();
}

Size BadgeView::intrinsicContentSize() const {
    graphics::TextStyle style;
    style.pointSize = m_fontSize;
    style.scale = 2;
    Size text = graphics::TextRasterizer::shared().measure(textForValue(m_value), style);
    // The capsule is two points taller than the text and at least as wide as it is tall. Text
    // measuring 7 by 14.3 gives a height of ceil(16.3) = 17 and a width of max(17, ceil(17)) = 17.
    double h = std::ceil(text.height + 2);
    return {std::max(h, std::ceil(text.width + 10)), h};
}

void BadgeView::updatePlacement() {
    auto target = superview();
    // Without a superview nothing is placed; badgeOn places the badge after adding it.
    if (!target) return;
    // Pinned to the target's top right corner, so every layout of the target places it again.
    auto self = sharedFromThis();
    // The constraints are made once; later calls only change their constants.
    if (!m_centerX) {
        m_centerX =
            std::make_shared<LayoutConstraint>(self, LayoutAttribute::CenterX, nullptr, LayoutAttribute::Trailing, 0);
        m_centerY =
            std::make_shared<LayoutConstraint>(self, LayoutAttribute::CenterY, nullptr, LayoutAttribute::Top, 0);
        addConstraint(m_centerX);
        addConstraint(m_centerY);
    }
    m_centerX->setConstant(2 + m_offset.x);
    m_centerY->setConstant(m_offset.y);
    Size size = intrinsicContentSize();
    // The frame is also set directly, so the badge is placed before the next layout, centred at
    // target width + 2 + offset.x and at offset.y.
    Point c{target->frame().size.width + 2 + m_offset.x, m_offset.y};
    setFrame(Rect{{c.x - size.width / 2, c.y - size.height / 2}, size});
}

void BadgeView::drawContent(ViewPainter& painter) {
    Size size = frame().size;
    painter.fillRoundedRect(Rect{{0, 0}, size}, size.height / 2, m_color);
    DrawnText text = drawnText(painter.scale());
    if (text.image) painter.drawImage(text.image, text.rect);
}

DrawnText BadgeView::drawnText(double s) const {
    DrawnText drawn;
    Size size = frame().size;
    drawn.text = textForValue(m_value);
    drawn.room = Rect{{0, 0}, size};
    drawn.style.pointSize = m_fontSize;
    drawn.style.color = m_textColor;
    drawn.style.scale = s;
    drawn.image = graphics::TextRasterizer::shared().render(drawn.text, drawn.style);
    if (!drawn.image) return drawn;
    double w = drawn.image->pointWidth(), h = drawn.image->pointHeight();
    // Snapped to device pixels: at scale 2, an offset of 3.3 points becomes round(6.6) / 2 = 3.5.
    drawn.rect = Rect{{std::round((size.width - w) / 2 * s) / s, std::round((size.height - h) / 2 * s) / s}, {w, h}};
    return drawn;
}

std::vector<DrawnText> BadgeView::drawnTexts(double scale) const {
    return {drawnText(scale)};
}

}  // namespace platform::ui
