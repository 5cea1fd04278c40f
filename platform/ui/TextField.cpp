/*
 * Holds one line of text plus the input method's unfinished composition, takes focus on a tap, and
 * draws the text with a blinking caret. Focus changes go through the responder hooks, which tell
 * the shared Keyboard and send editing actions before calling the callbacks. Committed text,
 * backspace and Return arrive through the TextInputClient methods. drawnText builds the image and
 * position that drawContent paints, and drawContent adds the caret and the composition underline
 * on top.
 */
#include "platform/ui/TextField.h"

#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ViewPainter.h"

namespace platform::ui {

namespace {
constexpr double kInset = 10;  // clear of the rounded corners the app gives its fields
}

TextField::TextField(Rect frame) : Control(frame) {}

void TextField::setText(const std::string& text) {
    m_text = text;
}

void TextField::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    // A field disabled while focused gives up focus, which ends editing and sends EditingDidEnd.
    if (!enabled && isFirstResponder()) resignFirstResponder();
}

bool TextField::canBecomeFirstResponder() const {
    if (!isEnabled() || isHidden()) return false;
    return true;
}

void TextField::touchesEnded(const TouchList& touches) {
    bool inside = false;
    // It counts as a tap only when some touch ended inside the bounds; this is checked before
    // Control handles the touches.
    for (auto& t : touches) inside = inside || bounds().containsPoint(t->locationInView(this));
    Control::touchesEnded(touches);
    if (!inside || isFirstResponder()) return;
    // shouldBeginEditing can veto focus; without it, a tap always focuses.
    if (shouldBeginEditing && !shouldBeginEditing(*this)) return;
    becomeFirstResponder();
}

void TextField::didBecomeFirstResponder() {
    Keyboard::shared().inputBegan(this);
    // The keyboard is told first, then targets get EditingDidBegin, then the callback runs.
    sendActions(EditingDidBegin);
    if (didBeginEditing) didBeginEditing(*this);
}

void TextField::didResignFirstResponder() {
    if (!m_marked.empty()) m_marked.clear();
    // Holds the field alive while the keyboard and callbacks run, since they may remove it from
    // its parent.
    ViewPtr keep = sharedFromThis();
    Keyboard::shared().inputEnded(this);
    sendActions(EditingDidEnd);
    if (didEndEditing) didEndEditing(*this);
}

void TextField::insertText(const std::string& utf8) {
    // Committed text replaces the composition; an empty commit only ends the composition and sends
    // no event.
    m_marked.clear();
    if (utf8.empty()) return;
    m_text += utf8;
    sendActions(EditingChanged);
}

void TextField::setMarkedText(const std::string& utf8) {
    // A composition change redraws the text but sends no action.
    m_marked = utf8;
}

void TextField::deleteBackward() {
    if (!m_marked.empty() || m_text.empty()) return;  // the input method edits its own text
    // Steps back over UTF-8 continuation bytes to the character's first byte, so a whole character
    // goes: for é (two bytes) i moves from 1 to 0 and both bytes are erased.
    size_t i = m_text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(m_text[i]) & 0xC0) == 0x80) --i;
    m_text.erase(i);
    sendActions(EditingChanged);
}

void TextField::returnKeyPressed() {
    if (!m_marked.empty()) return;  // Return confirms the composition, not the field
    if (shouldReturn) {
        ViewPtr keep = sharedFromThis();
        // The field keeps focus; EditingDidEndOnExit is sent only when shouldReturn returns true.
        if (shouldReturn(*this)) sendActions(EditingDidEndOnExit);
    }
}

DrawnText TextField::drawnText(double s) const {
    DrawnText drawn;
    Rect b{{0, 0}, frame().size};
    graphics::TextStyle& style = drawn.style;
    style.pointSize = m_fontSize;
    style.scale = s;
    style.alignment = m_alignment;
    bool showPlaceholder = m_text.empty() && m_marked.empty();
    // The composition is drawn after the committed text.
    drawn.text = showPlaceholder ? m_placeholder : m_text + m_marked;
    style.color = showPlaceholder ? Color{0.6f, 0.6f, 0.6f, 1} : m_textColor;
    double available = b.size.width - 2 * kInset;
    // The placeholder's room is inset by kInset; typed text may use all but one point on each
    // side, the same area drawContent clips to.
    drawn.room = showPlaceholder ? Rect{{kInset, 0}, {std::max(0.0, available), b.size.height}}
                                 : Rect{{1, 0}, {std::max(0.0, b.size.width - 2), b.size.height}};
    drawn.image = graphics::TextRasterizer::shared().render(drawn.text, style);
    if (!drawn.image) return drawn;
    double w = drawn.image->pointWidth(), h = drawn.image->pointHeight();
    double x = m_alignment == graphics::TextAlignment::Left     ? kInset
               : m_alignment == graphics::TextAlignment::Center ? (b.size.width - w) / 2
                                                                : b.size.width - kInset - w;
    // Overlong text is right-aligned so its end shows: width 200 and a 250-point image give x 200
    // - 10 - 250 = -60, and the start is clipped.
    if (w > available && !showPlaceholder) x = b.size.width - kInset - w;  // keep the end in view
    // Only x is snapped to device pixels.
    x = std::round(x * s) / s;
    drawn.rect = Rect{{x, (b.size.height - h) / 2}, {w, h}};
    return drawn;
}

void TextField::drawContent(ViewPainter& painter) {
    Rect b{{0, 0}, frame().size};
    double s = painter.scale();
    bool showPlaceholder = m_text.empty() && m_marked.empty();
    double caretX = kInset;
    double lineH = graphics::TextRasterizer::shared().lineHeight(m_fontSize);
    double y = std::round((b.size.height - lineH) / 2 * s) / s;
    DrawnText drawn = drawnText(s);
    if (drawn.image) {
        ImageDrawOptions options;
        options.clip = Rect{{1, 0}, {b.size.width - 2, b.size.height}};
        painter.drawImage(drawn.image, drawn.rect, options);
        // The caret follows the end of the drawn text; the placeholder does not move it.
        if (!showPlaceholder) caretX = drawn.rect.maxX();
        if (!m_marked.empty()) {
            // Underline the unfinished composition.
            if (ImagePtr m = graphics::TextRasterizer::shared().render(m_marked, drawn.style))
                painter.drawLine({caretX - m->pointWidth(), y + lineH}, {caretX, y + lineH}, 1, m_textColor);
        }
    } else if (m_alignment == graphics::TextAlignment::Center) {
        // With nothing drawn, the caret sits where the chosen alignment would start the text.
        caretX = b.size.width / 2;
    } else if (m_alignment == graphics::TextAlignment::Right) {
        caretX = b.size.width - kInset;
    }
    // The caret shows for the first half of each second while the field has focus.
    if (isEditing() && std::fmod(Clock::current().now(), 1.0) < 0.5)
        painter.drawLine({caretX + 1, y + 2}, {caretX + 1, y + lineH - 2}, 2, Color::rgb(0, 122, 255));
}

std::vector<DrawnText> TextField::drawnTexts(double scale) const {
    return {drawnText(scale)};
}

}  // namespace platform::ui
