/*
 * Defines a straight RGBA color with float channels, plus constexpr helpers that build one from
 * 8-bit channels or give fixed colors.
 */
#pragma once
#include <cstdint>

namespace platform::graphics {

// Straight (not premultiplied) RGBA, each channel 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;

    static constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b, float a = 1.0f) {
        // Each byte is divided by 255: rgb(255, 128, 0) gives r 1.0, g about 0.502 and b 0.
        return Color{r / 255.0f, g / 255.0f, b / 255.0f, a};
    }
    static constexpr Color clear() { return Color{0, 0, 0, 0}; }
    static constexpr Color white() { return Color{1, 1, 1, 1}; }
    static constexpr Color black() { return Color{0, 0, 0, 1}; }
};

}  // namespace platform::graphics
