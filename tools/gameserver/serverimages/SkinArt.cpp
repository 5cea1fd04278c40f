/*
 * Draws each skin's pictures and the activity banner in code and encodes them as PNG. Each picture
 * is a Canvas of premultiplied colours on which layers are painted in order. A layer is a shader
 * function that gives a colour for any point, with alpha 0 outside its shape, and later layers
 * cover earlier ones. png() turns the result into straight RGBA bytes for encodePng, and drawSkin
 * gathers one skin's pictures, named from its id and part.
 */
#include "tools/gameserver/serverimages/SkinArt.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/gameserver/PngWriter.h"

namespace gameserver::images {

namespace {

constexpr int kSamples = 4;  // per axis, for smooth edges

// Linear blend of every channel, alpha included: t = 0 gives a and t = 1 gives b. t is not
// clamped.
Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Scales the colour channels and clamps each to 0..1, keeping alpha; for example 0.9 × 1.15 =
// 1.035 becomes 1.
Colour shade(Colour c, float f) {
    return {std::clamp(c.r * f, 0.f, 1.f), std::clamp(c.g * f, 0.f, 1.f), std::clamp(c.b * f, 0.f, 1.f), c.a};
}

Colour withAlpha(Colour c, float a) {
    return {c.r, c.g, c.b, c.a * a};
}

const Colour kWhite{1, 1, 1, 1};
const Colour kInk{0.08f, 0.08f, 0.1f, 1};
const Colour kNone{0, 0, 0, 0};

// A picture under construction: premultiplied colour, layers painted over it with "source over".
class Canvas {
public:
    Canvas(int width, int height) : m_w(width), m_h(height), m_px(static_cast<size_t>(width * height), kNone) {}

    // Paints a layer: `shader` gives the colour at a point (alpha 0 outside the shape).
    void paint(const std::function<Colour(float, float)>& shader) {
        for (int y = 0; y < m_h; ++y) {
            for (int x = 0; x < m_w; ++x) {
                Colour sum = kNone;
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        // The pixel is sampled 4 × 4 = 16 times, each sample at the centre of its
                        // cell: for sx = 0 the x offset is 0.5 / 4 = 0.125.
                        Colour c = shader(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples);
                        // Samples are premultiplied before summing, so transparent samples add no
                        // colour to edge pixels.
                        sum.r += c.r * c.a;
                        sum.g += c.g * c.a;
                        sum.b += c.b * c.a;
                        sum.a += c.a;
                    }
                }
                const float n = kSamples * kSamples;
                Colour& dst = m_px[static_cast<size_t>(y * m_w + x)];
                float a = sum.a / n;
                // Source over on premultiplied values: the layer's coverage a hides that share of
                // what lies under it, so a half covered pixel (a = 0.5) keeps half the old colour.
                dst.r = sum.r / n + dst.r * (1 - a);
                dst.g = sum.g / n + dst.g * (1 - a);
                dst.b = sum.b / n + dst.b * (1 - a);
                dst.a = a + dst.a * (1 - a);
            }
        }
    }

    // Unpremultiplies each pixel before converting it to 0..255 bytes; a pixel with no alpha is
    // written as transparent black.
    std::string png() const {
        std::vector<uint8_t> rgba;
        rgba.reserve(m_px.size() * 4);
        for (const Colour& c : m_px) {
            float a = std::clamp(c.a, 0.f, 1.f);
            auto byte = [&](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
            rgba.push_back(byte(a > 0 ? c.r / a : 0));
            rgba.push_back(byte(a > 0 ? c.g / a : 0));
            rgba.push_back(byte(a > 0 ? c.b / a : 0));
            rgba.push_back(byte(a));
        }
        return encodePng(m_w, m_h, rgba);
    }

private:
    int m_w, m_h;
    std::vector<Colour> m_px;
};

float len(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// The body's surface colour at (u, v), both in -1..1 across the disc.
Colour patterned(const SkinLook& look, Colour base, Colour second, float u, float v) {
    // Each case returns `second` inside its shape and `base` elsewhere.
    switch (look.pattern) {
        case Pattern::Stripes:
            return std::fabs(v) < 0.28f ? second : base;
        case Pattern::Spots:
            return (len(u - 0.35f, v + 0.3f) < 0.22f || len(u + 0.38f, v - 0.1f) < 0.18f ||
                    len(u - 0.1f, v - 0.5f) < 0.15f)
                       ? second
                       : base;
        case Pattern::Rings: {
            float r = len(u, v);
            return (r > 0.45f && r < 0.62f) ? second : base;
        }
        case Pattern::Scales: {
            // Five rows of height 0.4 across v, with every other row shifted 0.2 in u. cu and cv
            // are offsets from the cell centre, so `second` outside radius 0.17 outlines each
            // scale; for v = 0, row = floor(2.5) = 2, which is unshifted.
            float row = std::floor((v + 1) * 2.5f);
            float cu = std::fmod(u + 1 + (static_cast<int>(row) % 2) * 0.2f, 0.4f) - 0.2f;
            float cv = std::fmod(v + 1, 0.4f) - 0.2f;
            return len(cu, cv) > 0.17f ? second : base;
        }
        case Pattern::Diamond:
            return (std::fabs(u) + std::fabs(v) < 0.55f) ? second : base;
    }
    return base;
}

// A shaded disc with the skin's pattern, centre (cx, cy), radius r.
std::function<Colour(float, float)> patternedDisc(const SkinLook& look, Colour base, Colour second, float cx, float cy,
                                                  float r) {
    // look is captured by reference, so the shader must be used while look lives; every caller
    // here paints it at once.
    return [=, &look](float x, float y) {
        float u = (x - cx) / r, v = (y - cy) / r;
        float d = len(u, v);
        if (d > 1) return kNone;
        Colour c = patterned(look, base, second, u, v);
        // Light from the upper left, a darker rim.
        float light = 1.15f - 0.35f * len(u + 0.35f, v + 0.35f);
        c = shade(c, light);
        if (d > 0.86f) c = shade(c, 0.7f);
        return c;
    };
}

std::function<Colour(float, float)> disc(Colour c, float cx, float cy, float r) {
    return [=](float x, float y) { return len(x - cx, y - cy) <= r ? c : kNone; };
}

std::function<Colour(float, float)> glow(Colour c, float cx, float cy, float core, float halo) {
    return [=](float x, float y) {
        float d = len(x - cx, y - cy);
        // The colour goes from 35% of the way from white to c at the centre, to c itself by d =
        // 0.65 × core.
        if (d <= core) return mix(kWhite, c, std::min(1.f, d / core + 0.35f));
        if (d >= halo) return kNone;
        // Past the core, alpha falls off quadratically from 0.8 to 0 at the halo.
        float t = 1 - (d - core) / (halo - core);
        return withAlpha(c, t * t * 0.8f);
    };
}

void eyes(Canvas& canvas, float lx, float rx, float y, float r) {
    canvas.paint(disc(kWhite, lx, y, r));
    canvas.paint(disc(kWhite, rx, y, r));
    canvas.paint(disc(kInk, lx, y - r * 0.3f, r * 0.5f));
    canvas.paint(disc(kInk, rx, y - r * 0.3f, r * 0.5f));
}

std::string name(const SkinLook& look, const std::string& part) {
    return "skin" + std::to_string(look.skinId) + "_" + part + ".png";
}

Picture head(const SkinLook& look) {
    Canvas c(48, 64);
    c.paint([&](float x, float y) {
        // An ellipse of radii 22 across and 26 down, centred at (24, 36), with a darker rim past
        // 0.9.
        float u = (x - 24) / 22, v = (y - 36) / 26;
        float d = len(u, v);
        if (d > 1) return kNone;
        Colour base = shade(look.primary, 1.15f - 0.35f * len(u + 0.3f, v + 0.4f));
        return d > 0.9f ? shade(base, 0.7f) : base;
    });
    eyes(c, 15, 33, 22, 6);
    c.paint(disc(shade(look.primary, 0.45f), 21, 13, 1.3f));
    c.paint(disc(shade(look.primary, 0.45f), 27, 13, 1.3f));
    return {name(look, "head"), c.png()};
}

Picture body(const SkinLook& look, int index) {
    Canvas c(48, 48);
    // Odd bodies use a primary and secondary blend with the accent for the pattern, so
    // neighbouring segments alternate.
    Colour base = index % 2 == 0 ? look.primary : mix(look.primary, look.secondary, 0.35f);
    Colour second = index % 2 == 0 ? look.secondary : look.accent;
    c.paint(patternedDisc(look, base, second, 24, 24, 22));
    return {name(look, "body" + std::to_string(index + 1)), c.png()};
}

Picture tail(const SkinLook& look) {
    Canvas c(48, 40);
    c.paint([&](float x, float y) {
        // The half width shrinks from 21 at the top row to 0 at y = 39; the 0.001 floor avoids a
        // division by zero at the tip.
        float half = 21 * std::pow(std::max(0.f, 1 - y / 39), 0.8f);
        float u = (x - 24) / std::max(half, 0.001f);
        if (std::fabs(u) > 1) return kNone;
        Colour base = shade(look.primary, 1.1f - 0.3f * std::fabs(u + 0.3f));
        return std::fabs(u) > 0.85f ? shade(base, 0.7f) : base;
    });
    return {name(look, "tail"), c.png()};
}

Picture food(const SkinLook& look) {
    Canvas c(32, 32);
    c.paint(glow(look.accent, 16, 16, 7, 15.5f));
    return {name(look, "food"), c.png()};
}

Picture wreck(const SkinLook& look, int index) {
    Canvas c(48, 48);
    Colour tint = index % 2 == 0 ? look.secondary : look.accent;
    c.paint(glow(mix(look.primary, tint, 0.5f), 24, 24, 11, 23));
    return {name(look, "wreck" + std::to_string(index + 1)), c.png()};
}

// The shop picture: the snake coiled on a dark tile.
Picture shop(const SkinLook& look) {
    Canvas c(120, 120);
    c.paint([](float x, float y) {
        // A 96-wide square at the centre with corners rounded by radius 10, so the tile spans
        // 2..118.
        float dx = std::max(std::fabs(x - 60) - 48, 0.f), dy = std::max(std::fabs(y - 60) - 48, 0.f);
        return len(dx, dy) <= 10 ? Colour{0.13f, 0.15f, 0.2f, 1} : kNone;
    });
    const int segments = 22;
    // Painted from the outer end inward, so inner segments cover outer ones; the radius runs from
    // about 41 down to 12 and the size grows from about 6.2 to 9.5.
    for (int i = segments - 1; i >= 0; --i) {
        float t = static_cast<float>(i) / segments;
        float angle = 5.2f * t + 0.6f;
        float radius = 12 + 30 * t;
        float x = 60 + radius * std::cos(angle), y = 62 + radius * std::sin(angle);
        Colour base = i % 2 == 0 ? look.primary : mix(look.primary, look.secondary, 0.35f);
        c.paint(patternedDisc(look, base, i % 2 == 0 ? look.secondary : look.accent, x, y, 9.5f - 3.5f * t));
    }
    // The head sits at the spiral's inner end (angle 0.6, radius 12), moved 3 left and 9 up; hx
    // and hy repeat that point for the eyes.
    c.paint(patternedDisc(look, look.primary, look.primary, 60 + 12 * std::cos(0.6f) - 3, 62 + 12 * std::sin(0.6f) - 9,
                          11));
    float hx = 60 + 12 * std::cos(0.6f) - 3, hy = 62 + 12 * std::sin(0.6f) - 9;
    eyes(c, hx - 5, hx + 5, hy - 3, 3.2f);
    return {name(look, "shop"), c.png()};
}

// The avatar: the snake's face on a round badge.
Picture avatar(const SkinLook& look) {
    Canvas c(100, 100);
    c.paint(disc(shade(look.secondary, 0.75f), 50, 50, 49));
    c.paint(patternedDisc(look, look.primary, look.primary, 50, 56, 36));
    eyes(c, 36, 64, 46, 10);
    c.paint(disc(shade(look.primary, 0.4f), 45, 70, 2.2f));
    c.paint(disc(shade(look.primary, 0.4f), 55, 70, 2.2f));
    return {name(look, "avatar"), c.png()};
}

}  // namespace

std::vector<Picture> drawSkin(const SkinLook& look) {
    std::vector<Picture> out = {head(look), food(look), shop(look), avatar(look)};
    // The order is fixed: head, food, shop, avatar, then bodies, the tail if set, and wrecks. A
    // count of 0 or less adds none.
    for (int i = 0; i < look.bodyCount; ++i) out.push_back(body(look, i));
    if (look.tail) out.push_back(tail(look));
    for (int i = 0; i < look.wreckCount; ++i) out.push_back(wreck(look, i));
    return out;
}

Picture drawActivityBanner(const std::string& fileName) {
    Canvas c(400, 200);
    c.paint([](float x, float y) {
        float t = (x + y) / 600;
        return mix(Colour{0.95f, 0.45f, 0.2f, 1}, Colour{0.75f, 0.15f, 0.45f, 1}, t);
    });
    c.paint([](float x, float y) { return std::fmod(x + y, 40.f) < 6 ? Colour{1, 1, 1, 0.12f} : kNone; });
    const Colour gold{1.0f, 0.8f, 0.2f, 1};
    const float coins[][3] = {{300, 110, 42}, {245, 135, 30}, {350, 150, 26}, {90, 70, 20}, {130, 140, 14}};
    for (const auto& coin : coins) {
        c.paint(disc(shade(gold, 0.7f), coin[0], coin[1], coin[2]));
        // Each coin is a darker rim disc, then a face at 82% of its radius, then a bright
        // highlight shifted up and left.
        c.paint(disc(gold, coin[0], coin[1], coin[2] * 0.82f));
        c.paint(disc(shade(gold, 1.15f), coin[0] - coin[2] * 0.2f, coin[1] - coin[2] * 0.2f, coin[2] * 0.35f));
    }
    return {fileName, c.png()};
}

}  // namespace gameserver::images
