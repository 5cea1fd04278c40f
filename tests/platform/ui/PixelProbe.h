#pragma once
// Reading pixels of a rendered view tree back in tests, by point.
#include <cstdint>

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

}  // namespace uitest
