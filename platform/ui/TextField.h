#pragma once
// One line of editable text. A tap focuses it (when enabled); typed text and the input
// method's compositions (Chinese input) arrive through the window. Focus brings up the
// keyboard stand-in and losing it sends it away.
#include <functional>
#include <string>

#include "platform/graphics/TextRasterizer.h"
#include "platform/ui/Control.h"
#include "platform/ui/DrawnText.h"
#include "platform/ui/TextInput.h"

namespace platform::ui {

class TextField : public Control, public TextInputClient {
public:
    explicit TextField(Rect frame = {});
    const char* className() const override { return "TextField"; }

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& text) { m_placeholder = text; }
    Color textColor() const { return m_textColor; }
    void setTextColor(Color color) { m_textColor = color; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size) { m_fontSize = size > 0 ? size : 1; }
    graphics::TextAlignment alignment() const { return m_alignment; }
    void setAlignment(graphics::TextAlignment alignment) { m_alignment = alignment; }
    const std::string& markedText() const { return m_marked; }
    bool isEditing() const { return isFirstResponder(); }

    // Delegate callbacks. The return key asks shouldReturn (nothing happens without one).
    std::function<bool(TextField&)> shouldBeginEditing;
    std::function<void(TextField&)> didBeginEditing;
    std::function<bool(TextField&)> shouldReturn;
    std::function<void(TextField&)> didEndEditing;

    void setEnabled(bool enabled) override;
    bool canBecomeFirstResponder() const override;

    void insertText(const std::string& utf8) override;
    void setMarkedText(const std::string& utf8) override;
    void deleteBackward() override;
    void returnKeyPressed() override;

    void touchesEnded(const TouchList& touches) override;
    // The text (or the placeholder while empty) as drawn; typed text longer than the field
    // keeps its end in view, and its room is what the field shows of it.
    DrawnText drawnText(double scale) const;
    std::vector<DrawnText> drawnTexts(double scale) const override;
    void drawContent(ViewPainter& painter) override;
    bool isAnimatingContent() const override { return isEditing(); }

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    std::string m_text;
    std::string m_placeholder;
    std::string m_marked;
    Color m_textColor = Color::black();
    double m_fontSize = 17;
    graphics::TextAlignment m_alignment = graphics::TextAlignment::Left;
};

}  // namespace platform::ui
