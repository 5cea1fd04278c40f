#pragma once
// Reading pixels of a rendered view tree back in tests, by point.
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/Image.h"

namespace uitest {

struct Pixel {
    int r, g, b;
};

// The pixel under the point (x, y) of an image drawn at image.scale pixels per point.
inline Pixel at(const platform::graphics::Image& image, double x, double y) {
    int px = int(x * image.scale), py = int(y * image.scale);
    const uint8_t* p = &image.rgba[(size_t(py) * image.width + px) * 4];
    return {p[0], p[1], p[2]};
}

// How many pixels differ by more than a few levels in a colour (edges of shapes drawn from
// triangles may fall a pixel apart where a picture is drawn at another place); every pixel when
// the sizes differ.
inline int differingPixels(const platform::graphics::Image& a, const platform::graphics::Image& b) {
    if (a.width != b.width || a.height != b.height) return a.width * a.height;
    int count = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (size_t k = 0; k < 3; ++k)
            if (std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k])) > 3) {
                ++count;
                break;
            }
    return count;
}

// How many pixels under the rectangle r (points) `match(Pixel)` takes, sampled `step` points apart
// (by default a pixel apart).
template <class Match>
int countPixels(const platform::graphics::Image& image, const platform::Rect& r, Match&& match, double step = 0) {
    if (step <= 0) step = 1 / image.scale;
    int n = 0;
    for (double y = r.minY(); y < r.maxY(); y += step)
        for (double x = r.minX(); x < r.maxX(); x += step) n += match(at(image, x, y)) ? 1 : 0;
    return n;
}

}  // namespace uitest
