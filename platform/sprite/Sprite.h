#pragma once
// A textured sprite, or an untextured rectangle filled with its colour.
#include "platform/graphics/Color.h"
#include "platform/sprite/Node.h"
#include "platform/sprite/Texture.h"

namespace platform::sprite {

class Sprite;
using SpritePtr = std::shared_ptr<Sprite>;

class Sprite : public Node {
public:
    // A sprite showing a texture at the texture's size (an empty handle gives size 0).
    static SpritePtr create(TexturePtr texture);
    // An untextured rectangle of the given colour and size.
    static SpritePtr create(graphics::Color color, Size size);

    Kind kind() const override { return Kind::Sprite; }

    const TexturePtr& texture() const { return m_texture; }
    // Changes the picture; the base size is left as it is.
    void setTexture(TexturePtr texture) { m_texture = std::move(texture); }
    // Size before the node's own scale.
    Size baseSize() const { return m_baseSize; }
    void setBaseSize(Size s) { m_baseSize = s; }
    // Displayed size: the base size times the node's own scale.
    Size size() const { return {m_baseSize.width * xScale(), m_baseSize.height * yScale()}; }
    // (0, 0) is the lower-left corner, (1, 1) the upper-right; (0.5, 0.5) by default.
    Point anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(Point p) { m_anchorPoint = p; }
    // Fill of an untextured sprite; tint of a textured one by colorBlendFactor (0..1).
    graphics::Color color() const { return m_color; }
    void setColor(graphics::Color c) { m_color = c; }
    double colorBlendFactor() const { return m_colorBlendFactor; }
    void setColorBlendFactor(double f) { m_colorBlendFactor = f; }

    // The bounding box in the parent's coordinates. Without rotation it is
    // (position − anchor · size, size).
    Rect frame() const override;

protected:
    Sprite() = default;

private:
    TexturePtr m_texture;
    Size m_baseSize;
    Point m_anchorPoint{0.5, 0.5};
    graphics::Color m_color = graphics::Color::white();
    double m_colorBlendFactor = 0;
};

}  // namespace platform::sprite
