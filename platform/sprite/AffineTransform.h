#pragma once
// A 2D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
#include <cmath>

#include "platform/foundation/Geometry.h"

namespace platform::sprite {

struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    // Translate, then rotate, then scale: the local transform of a node.
    static AffineTransform make(Point position, double rotation, double xScale, double yScale) {
        const double cs = std::cos(rotation), sn = std::sin(rotation);
        return {cs * xScale, sn * xScale, -sn * yScale, cs * yScale, position.x, position.y};
    }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this ∘ inner: applies inner first, then this.
    AffineTransform concat(const AffineTransform& inner) const {
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,        a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
};

}  // namespace platform::sprite
