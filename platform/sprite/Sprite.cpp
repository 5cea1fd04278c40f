/*
 * Creates sprites in a single allocation and computes their frame: the axis-aligned box of the
 * scaled, anchored and possibly rotated rectangle, in the parent's coordinates.
 */
#include "platform/sprite/Sprite.h"

#include <algorithm>
#include <cmath>

namespace platform::sprite {

namespace {
// The sprite and its count in one allocation: a game makes sprites by the thousand.
struct MadeSprite : Sprite {};
}  // namespace

SpritePtr Sprite::create(TexturePtr texture) {
    // make_shared cannot reach the protected constructor. The local subclass MadeSprite can, so
    // the object and its count share one allocation.
    SpritePtr s = std::make_shared<MadeSprite>();
    // A null texture leaves the base size at its default.
    if (texture) s->m_baseSize = texture->size();
    s->m_texture = std::move(texture);
    return s;
}

SpritePtr Sprite::create(graphics::Color color, Size size) {
    SpritePtr s = std::make_shared<MadeSprite>();
    s->m_color = color;
    s->m_baseSize = size;
    return s;
}

Rect Sprite::frame() const {
    const Size sz = size();
    const Point p = position();
    // These are the offsets of the lower-left corner from the position. With anchor (0.5, 0.5) and
    // size 40×20, left = −20 and bottom = −10.
    const double left = -m_anchorPoint.x * sz.width, bottom = -m_anchorPoint.y * sz.height;
    if (zRotation() == 0) {
        Rect r{{p.x + left, p.y + bottom}, sz};
        // A negative scale gives a negative size, so each such axis is flipped to a positive
        // extent. For example, origin x 10 with width −40 becomes x −30 with width 40.
        if (r.size.width < 0) r = {{r.origin.x + r.size.width, r.origin.y}, {-r.size.width, r.size.height}};
        if (r.size.height < 0) r = {{r.origin.x, r.origin.y + r.size.height}, {r.size.width, -r.size.height}};
        return r;
    }
    const double cs = std::cos(zRotation()), sn = std::sin(zRotation());
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // Rotates all four corners about the position and takes their bounds, so the box grows to
    // enclose the rotated rectangle.
    for (double dx : {left, left + sz.width}) {
        for (double dy : {bottom, bottom + sz.height}) {
            const double x = p.x + dx * cs - dy * sn, y = p.y + dx * sn + dy * cs;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    return makeRect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace platform::sprite
