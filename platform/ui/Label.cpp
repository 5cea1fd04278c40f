/*
 * Lays out and draws a label's text through the shared text rasterizer. styleForScale turns the
 * font, colour, alignment and line limit into a style wrapped to the frame width in pixels.
 * intrinsicContentSize measures with that style, drawnText renders it and places it in the bounds,
 * and drawContent paints the result. describeContent writes every drawn property into a key, so
 * two plain labels that look alike give equal keys.
 */
#include "platform/ui/Label.h"

#include <cmath>
#include <typeinfo>

#include "platform/ui/ViewPainter.h"

namespace platform::ui {

Label::Label(Rect frame) : View(frame) {
    setUserInteractionEnabled(false);
}

void Label::setText(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    // New text may change the label's size, so the superview lays out again; the other setters
    // don't ask for this.
    if (auto parent = superview()) parent->setNeedsLayout();
}

void Label::setFontSize(double size) {
    // Zero or negative sizes become 1 point.
    m_fontSize = size > 0 ? size : 1;
}

void Label::setBold(bool bold) {
    m_bold = bold;
}

void Label::setNumberOfLines(int lines) {
    // Negative counts become 0, meaning as many lines as needed.
    m_numberOfLines = lines < 0 ? 0 : lines;
}

graphics::TextStyle Label::styleForScale(double scale) const {
    graphics::TextStyle style;
    style.pointSize = m_fontSize;
    style.color = m_textColor;
    style.bold = m_bold;
    style.alignment = m_alignment;
    style.scale = scale;
    double width = frame().size.width;
    // Example: width 100.4 at scale 2 gives a wrap of 200 pixels. A zero width leaves the wrap
    // unset.
    if (width > 0) style.wrapWidthPx = int(std::floor(width * scale));
    style.maxLines = m_numberOfLines;
    return style;
}

Size Label::intrinsicContentSize() const {
    auto& text = graphics::TextRasterizer::shared();
    graphics::TextStyle style = styleForScale(2.0);
    // A one-line label measures its unwrapped text, so its natural width is the whole line, not
    // the current frame width.
    if (m_numberOfLines == 1) style.wrapWidthPx = 0;
    Size s = text.measure(m_text, style);
    return {std::ceil(s.width), std::ceil(s.height)};
}

DrawnText Label::drawnText(double scale) const {
    DrawnText drawn;
    drawn.text = m_text;
    drawn.style = styleForScale(scale);
    drawn.room = Rect{{0, 0}, frame().size};
    if (m_text.empty()) return drawn;
    drawn.image = graphics::TextRasterizer::shared().render(m_text, drawn.style);
    if (!drawn.image) return drawn;
    const Rect& b = drawn.room;
    double w = drawn.image->pointWidth(), h = drawn.image->pointHeight();
    // Example: bounds 100 wide with text 60 wide give x 20 when centred and 40 when right-aligned.
    // Text wider than the bounds gets a negative x.
    double x = m_alignment == TextAlignment::Left     ? 0
               : m_alignment == TextAlignment::Center ? (b.size.width - w) / 2
                                                      : b.size.width - w;
    double y = (b.size.height - h) / 2;
    // Whole pixels keep glyphs sharp.
    x = std::round(x * scale) / scale;
    // Example: y 10.3 at scale 2 rounds 20.6 to 21 pixels, which is 10.5 points.
    y = std::round(y * scale) / scale;
    drawn.rect = Rect{{x, y}, {w, h}};
    return drawn;
}

void Label::drawContent(ViewPainter& painter) {
    DrawnText drawn = drawnText(painter.scale());
    if (drawn.image) painter.drawImage(drawn.image, drawn.rect);
}

bool Label::describeContent(std::string& key) const {
    // Only an exact Label writes a key.
    if (typeid(*this) != typeid(Label)) return false;  // a subclass may draw more
    const float numbers[] = {m_textColor.r, m_textColor.g, m_textColor.b, m_textColor.a, float(m_fontSize)};
    // The floats go in as raw bytes, so the key is binary. The text comes last and is closed by
    // '\0'.
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    key += char(m_bold);
    key += char(m_alignment);
    key.append(reinterpret_cast<const char*>(&m_numberOfLines), sizeof m_numberOfLines);
    key += m_text;
    key += '\0';
    return true;
}

std::vector<DrawnText> Label::drawnTexts(double scale) const {
    // A label draws as a single piece of text.
    return {drawnText(scale)};
}

}  // namespace platform::ui
