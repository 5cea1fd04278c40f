#pragma once
// Text in one font size and colour: CJK and Latin, aligned, on one line (cut with "…" when too
// long) or wrapped over several. Vertically centred in the label, as labels usually are.
#include <string>

#include "platform/graphics/TextRasterizer.h"
#include "platform/ui/DrawnText.h"
#include "platform/ui/View.h"

namespace platform::ui {

using graphics::TextAlignment;

class Label : public View {
public:
    explicit Label(Rect frame = {});
    const char* className() const override { return "Label"; }

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    Color textColor() const { return m_textColor; }
    void setTextColor(Color color) { m_textColor = color; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    bool isBold() const { return m_bold; }
    void setBold(bool bold);
    TextAlignment alignment() const { return m_alignment; }
    void setAlignment(TextAlignment alignment) { m_alignment = alignment; }
    // 0: as many lines as needed; 1 (the default): one line.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);

    Size intrinsicContentSize() const override;
    void drawContent(ViewPainter& painter) override;
    bool describeContent(std::string& key) const override;

    // The text's style for a target of `scale` pixels per point, wrapped to the label's width.
    graphics::TextStyle styleForScale(double scale) const;
    // The text as drawn for a target of `scale` pixels per point: centred vertically, aligned
    // horizontally, on whole pixels. Its room is the label's bounds.
    DrawnText drawnText(double scale) const;
    std::vector<DrawnText> drawnTexts(double scale) const override;

private:
    std::string m_text;
    Color m_textColor = Color::black();
    double m_fontSize = 17;
    bool m_bold = false;
    TextAlignment m_alignment = TextAlignment::Left;
    int m_numberOfLines = 1;
};

}  // namespace platform::ui
