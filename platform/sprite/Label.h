/*
 * Declares the label node of the sprite tree: text, font name, size, colour and two alignment
 * modes that a renderer reads when it lays the text out. kind() reports Label so a renderer can
 * tell it from other nodes. Instances come only from create, because the constructor is protected.
 */
#pragma once
// A line of text. The renderer lays it out against the position by the two alignment modes.
#include <string>

#include "platform/graphics/Color.h"
#include "platform/sprite/Node.h"

namespace platform::sprite {

class Label;
using LabelPtr = std::shared_ptr<Label>;

class Label : public Node {
public:
    enum class HorizontalAlignment { Center, Left, Right };
    enum class VerticalAlignment { Baseline, Center, Top, Bottom };

    // An empty font name is stored as given; create picks no font of its own.
    static LabelPtr create(std::string fontName = {});

    Kind kind() const override { return Kind::Label; }

    const std::string& text() const { return m_text; }
    void setText(std::string t) { m_text = std::move(t); }
    const std::string& fontName() const { return m_fontName; }
    void setFontName(std::string f) { m_fontName = std::move(f); }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double s) { m_fontSize = s; }
    graphics::Color fontColor() const { return m_fontColor; }
    void setFontColor(graphics::Color c) { m_fontColor = c; }
    HorizontalAlignment horizontalAlignmentMode() const { return m_horizontal; }
    void setHorizontalAlignmentMode(HorizontalAlignment a) { m_horizontal = a; }
    VerticalAlignment verticalAlignmentMode() const { return m_vertical; }
    void setVerticalAlignmentMode(VerticalAlignment a) { m_vertical = a; }

protected:
    // Protected so that labels come only from create, which puts each one in a shared_ptr; Node's
    // tree code calls shared_from_this and needs that owner.
    Label() = default;

private:
    std::string m_text;
    std::string m_fontName;
    // Defaults: font size 32 and white text, centred horizontally on the position and sitting on
    // the baseline vertically.
    double m_fontSize = 32;
    graphics::Color m_fontColor = graphics::Color::white();
    HorizontalAlignment m_horizontal = HorizontalAlignment::Center;
    VerticalAlignment m_vertical = VerticalAlignment::Baseline;
};

}  // namespace platform::sprite
