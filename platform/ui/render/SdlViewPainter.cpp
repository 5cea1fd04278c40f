#include "platform/ui/render/SdlViewPainter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/RoundedImageCache.h"

namespace platform::graphics {

namespace {

SDL_Color painterColor(Color c, double alpha) {
    auto ch = [](double v) { return Uint8(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return SDL_Color{ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha)};
}

// How many pieces each corner arc of a rounded rectangle is drawn with.
int cornerSegments(float w, float h, float r) {
    return std::clamp(int(std::max(0.0f, std::min({r, w / 2, h / 2})) / 2), 2, 16);
}

// Points of a rounded rectangle's outline, clockwise from the top-left arc; each arc has
// `segments` pieces (0: as many as its radius asks for).
void roundedContour(float x, float y, float w, float h, float r, std::vector<SDL_FPoint>& out, int segments = 0) {
    if (segments <= 0) segments = cornerSegments(w, h, r);
    r = std::max(0.0f, std::min({r, w / 2, h / 2}));
    struct Corner {
        float cx, cy, start;
    } corners[4] = {{x + r, y + r, float(M_PI)},
                    {x + w - r, y + r, float(1.5 * M_PI)},
                    {x + w - r, y + h - r, 0.0f},
                    {x + r, y + h - r, float(0.5 * M_PI)}};
    out.clear();
    for (auto& c : corners)
        for (int i = 0; i <= segments; ++i) {
            float a = c.start + float(M_PI / 2) * i / segments;
            out.push_back({c.cx + r * std::cos(a), c.cy + r * std::sin(a)});
        }
}

}  // namespace

SDL_Color SdlViewPainter::sdlColor(Color color) const {
    SDL_Color c = painterColor(color, m_alpha);
    if (m_shade < 1) {
        c.r = Uint8(std::lround(c.r * m_shade));
        c.g = Uint8(std::lround(c.g * m_shade));
        c.b = Uint8(std::lround(c.b * m_shade));
    }
    return c;
}

PixelRect SdlViewPainter::toPixels(Rect r) const {
    return PixelRect{float(m_originX + r.origin.x * m_scale), float(m_originY + r.origin.y * m_scale),
                     float(r.size.width * m_scale), float(r.size.height * m_scale)};
}

void SdlViewPainter::fillRect(Rect rect, Color color) {
    SDL_Color c = sdlColor(color);
    if (c.a == 0) return;
    PixelRect p = toPixels(rect);
    // An opaque fill needs no blending, which the software renderer does pixel by pixel.
    SDL_SetRenderDrawBlendMode(m_renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(m_renderer, c.r, c.g, c.b, c.a);
    SDL_FRect r{p.x, p.y, p.w, p.h};
    // A hairline thinner than a pixel at this scale is one whole pixel where its middle lies: a
    // renderer may light no pixel at all for a fraction of one.
    if (r.w > 0 && r.w < 1) r.x = std::floor(r.x + r.w / 2), r.w = 1;
    if (r.h > 0 && r.h < 1) r.y = std::floor(r.y + r.h / 2), r.h = 1;
    SDL_RenderFillRectF(m_renderer, &r);
}

void SdlViewPainter::fillRoundedRect(Rect rect, double radius, Color color) {
    if (radius * m_scale < 0.5) {
        fillRect(rect, color);
        return;
    }
    SDL_Color c = sdlColor(color);
    if (c.a == 0) return;
    PixelRect p = toPixels(rect);
    // On whole pixels, as rows of rectangles: the middle as three, each corner as one a row
    // (the pixels whose centres lie within its arc). A renderer fills rectangles fast, an
    // opaque one without blending, where the software renderer draws a blended triangle through
    // a picture of its own. Nothing is painted twice, so a translucent colour blends once.
    const int x0 = int(std::lround(p.x)), y0 = int(std::lround(p.y));
    const int x1 = int(std::lround(p.x + p.w)), y1 = int(std::lround(p.y + p.h));
    if (x1 <= x0 || y1 <= y0) return;
    const int r = std::min({int(std::lround(radius * m_scale)), (x1 - x0) / 2, (y1 - y0) / 2});
    std::vector<SDL_Rect> rows;
    rows.reserve(size_t(3 + 4 * r));
    auto add = [&rows](int x, int y, int w, int h) {
        if (w > 0 && h > 0) rows.push_back({x, y, w, h});
    };
    add(x0 + r, y0, x1 - x0 - 2 * r, r);
    add(x0, y0 + r, x1 - x0, y1 - y0 - 2 * r);
    add(x0 + r, y1 - r, x1 - x0 - 2 * r, r);
    for (int i = 0; i < r; ++i) {
        // Row i of the top corners (counted down from the top), mirrored for the bottom ones.
        const double dy = r - (i + 0.5);
        const double dx = std::sqrt(std::max(0.0, double(r) * r - dy * dy));
        const int inset = std::clamp(int(std::ceil(r - dx - 0.5)), 0, r);
        const int w = r - inset;
        add(x0 + inset, y0 + i, w, 1);
        add(x1 - r, y0 + i, w, 1);
        add(x0 + inset, y1 - 1 - i, w, 1);
        add(x1 - r, y1 - 1 - i, w, 1);
    }
    SDL_SetRenderDrawColor(m_renderer, c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(m_renderer, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderFillRects(m_renderer, rows.data(), int(rows.size()));
}

void SdlViewPainter::strokeRoundedRect(Rect rect, double radius, double width, Color color) {
    SDL_Color c = sdlColor(color);
    if (c.a == 0 || width <= 0) return;
    PixelRect p = toPixels(rect);
    float w = std::max(1.0f, float(width * m_scale));
    float r = float(radius * m_scale);
    std::vector<SDL_FPoint> outer, inner;
    roundedContour(p.x, p.y, p.w, p.h, r, outer);
    // The inner outline uses the same number of points, so the two pair up into a strip.
    roundedContour(p.x + w, p.y + w, std::max(0.0f, p.w - 2 * w), std::max(0.0f, p.h - 2 * w), std::max(0.0f, r - w),
                   inner, cornerSegments(p.w, p.h, r));
    std::vector<SDL_Vertex> v;
    for (size_t i = 0; i < outer.size(); ++i) {
        size_t j = (i + 1) % outer.size();
        v.push_back({outer[i], c, {0, 0}});
        v.push_back({outer[j], c, {0, 0}});
        v.push_back({inner[i], c, {0, 0}});
        v.push_back({inner[i], c, {0, 0}});
        v.push_back({outer[j], c, {0, 0}});
        v.push_back({inner[j], c, {0, 0}});
    }
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(m_renderer, nullptr, v.data(), int(v.size()), nullptr, 0);
}

void SdlViewPainter::drawLine(Point a, Point b, double width, Color color) {
    SDL_Color c = sdlColor(color);
    if (c.a == 0) return;
    float ax = float(m_originX + a.x * m_scale), ay = float(m_originY + a.y * m_scale);
    float bx = float(m_originX + b.x * m_scale), by = float(m_originY + b.y * m_scale);
    float dx = bx - ax, dy = by - ay, len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) return;
    float half = std::max(0.5f, float(width * m_scale) / 2);
    float nx = -dy / len * half, ny = dx / len * half;
    SDL_Vertex v[6] = {{{ax + nx, ay + ny}, c, {0, 0}}, {{bx + nx, by + ny}, c, {0, 0}},
                       {{bx - nx, by - ny}, c, {0, 0}}, {{ax + nx, ay + ny}, c, {0, 0}},
                       {{bx - nx, by - ny}, c, {0, 0}}, {{ax - nx, ay - ny}, c, {0, 0}}};
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(m_renderer, nullptr, v, 6, nullptr, 0);
}

void SdlViewPainter::drawImage(const ImagePtr& image, Rect destination, const ui::ImageDrawOptions& options) {
    if (!image || image->width <= 0 || image->height <= 0) return;
    double alpha = options.alpha * m_alpha;
    if (alpha <= 0.001) return;
    PixelRect dst = toPixels(destination);
    ImagePtr source = image;
    PixelRect where = dst;
    SDL_Rect savedClip;
    SDL_bool hadClip = SDL_RenderIsClipEnabled(m_renderer);
    SDL_RenderGetClipRect(m_renderer, &savedClip);
    bool changedClip = false;
    if (options.clip) {
        PixelRect clip = toPixels(*options.clip);
        if (options.clipRadius * m_scale >= 0.5) {
            source = m_rounded->get(image, int(std::lround(dst.w)), int(std::lround(dst.h)),
                                    int(std::lround(clip.x - dst.x)), int(std::lround(clip.y - dst.y)),
                                    int(std::lround(clip.w)), int(std::lround(clip.h)), options.clipRadius * m_scale);
            if (!source) return;
            where = PixelRect{std::round(clip.x), std::round(clip.y), float(source->width), float(source->height)};
        } else {
            // A plain rectangular clip, within whatever clip is already set.
            int x0 = int(std::floor(clip.x)), y0 = int(std::floor(clip.y));
            int x1 = int(std::ceil(clip.x + clip.w)), y1 = int(std::ceil(clip.y + clip.h));
            if (hadClip) {
                x0 = std::max(x0, savedClip.x);
                y0 = std::max(y0, savedClip.y);
                x1 = std::min(x1, savedClip.x + savedClip.w);
                y1 = std::min(y1, savedClip.y + savedClip.h);
            }
            if (x1 <= x0 || y1 <= y0) return;
            SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
            SDL_RenderSetClipRect(m_renderer, &r);
            changedClip = true;
        }
    }
    // The software renderer draws a copy at its rectangle's whole pixels (each number cut to an
    // integer); a picture shown at another size is scaled to it once and then copied as it is.
    const int shownW = int(where.w), shownH = int(where.h);
    SDL_Color tint = painterColor(
        Color{float(options.tint.r * m_shade), float(options.tint.g * m_shade), float(options.tint.b * m_shade), 1},
        1.0);
    // Beneath a translucent black (which stays while a popup is up) the darker colour is
    // multiplied into a copy of the picture once.
    const SdlTextureCache::Tint baked =
        m_shade < 1 ? SdlTextureCache::Tint{tint.r, tint.g, tint.b} : SdlTextureCache::Tint{};
    bool tinted = false;
    SDL_Texture* texture = m_textures->textureFor(source, shownW, shownH, false, baked, &tinted);
    if (texture) {
        if (tinted) tint.r = tint.g = tint.b = 255;
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, Uint8(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
        SDL_FRect r{where.x, where.y, where.w, where.h};
        int textureW = 0, textureH = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &textureW, &textureH);
        if (textureW == shownW && textureH == shownH) r.w = float(shownW), r.h = float(shownH);
        SDL_RenderCopyF(m_renderer, texture, nullptr, &r);
    }
    if (changedClip) SDL_RenderSetClipRect(m_renderer, hadClip ? &savedClip : nullptr);
}

}  // namespace platform::graphics
