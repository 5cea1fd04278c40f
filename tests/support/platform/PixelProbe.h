#pragma once
// Reading pixels of a rendered view tree back in tests, by point.
#include <cstdint>
#include <cstdlib>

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

}  // namespace uitest
