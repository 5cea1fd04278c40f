#pragma once
// Pictures that tests and benchmarks make up: each pixel painted by a function of its place.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/graphics/Image.h"

namespace testimage {

// A w x h picture; paint(x, y, p) writes the pixel's four bytes (red, green, blue, alpha) at p.
template <class Paint>
platform::graphics::Image painted(int w, int h, Paint&& paint) {
    platform::graphics::Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) paint(x, y, &image.rgba[(size_t(y) * w + x) * 4]);
    return image;
}

template <class Paint>
platform::graphics::ImagePtr paintedPtr(int w, int h, Paint&& paint) {
    return std::make_shared<platform::graphics::Image>(painted(w, h, paint));
}

// One colour everywhere, opaque.
inline platform::graphics::ImagePtr solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    return paintedPtr(w, h, [&](int, int, uint8_t* p) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    });
}

}  // namespace testimage
