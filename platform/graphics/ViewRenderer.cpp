#include "platform/graphics/ViewRenderer.h"

#include <SDL.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/graphics/SdlContext.h"
#include "platform/graphics/TextRasterizer.h"

namespace platform::graphics {

namespace {

SDL_Color toSdl(Color c, double alpha) {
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

// Coverage of a pixel centre by a rounded rectangle, softened over one pixel.
float roundedCoverage(float px, float py, float w, float h, float r) {
    float dx = 0, dy = 0;
    if (px < r)
        dx = r - px;
    else if (px > w - r)
        dx = px - (w - r);
    if (py < r)
        dy = r - py;
    else if (py > h - r)
        dy = py - (h - r);
    if (dx <= 0 || dy <= 0) return 1.0f;
    float d = std::sqrt(dx * dx + dy * dy);
    return std::clamp(r - d + 0.5f, 0.0f, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------- painter

SDL_Color SdlViewPainter::sdlColor(Color color) const {
    SDL_Color c = toSdl(color, m_alpha);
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
            source =
                m_owner->roundedImage(image, int(std::lround(dst.w)), int(std::lround(dst.h)),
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
    SDL_Color tint = toSdl(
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

// ---------------------------------------------------------------- renderer

bool ViewRenderer::RoundedKey::operator<(const RoundedKey& o) const {
    return std::tie(image, dstW, dstH, clipX, clipY, clipW, clipH, radius) <
           std::tie(o.image, o.dstW, o.dstH, o.clipX, o.clipY, o.clipW, o.clipH, o.radius);
}

// The picture of a subtree that caches its drawing: drawn by a renderer of its own into memory,
// turned from the premultiplied colours that blending onto a clear target leaves into plain
// ones, and uploaded to a texture of the window's renderer.
struct ViewRenderer::CachedDrawing {
    std::weak_ptr<const ui::View> view;
    std::string key;
    int x = 0, y = 0, w = 0, h = 0;  // where the picture goes, relative to the view's pixel origin
    std::unique_ptr<OffscreenTarget> target;
    std::unique_ptr<ViewRenderer> renderer;
    SDL_Texture* texture = nullptr;
    uint32_t format = 0;  // the texture's
    std::vector<uint8_t> pixels;
    uint64_t lastUse = 0;
    ~CachedDrawing() {
        if (texture) SDL_DestroyTexture(texture);
    }
};

ViewRenderer::ViewRenderer(SDL_Renderer* renderer) : m_renderer(renderer), m_textures(renderer) {
    m_painter.m_renderer = renderer;
    m_painter.m_textures = &m_textures;
    m_painter.m_owner = this;
}

ViewRenderer::~ViewRenderer() {
    m_cached.clear();
    for (auto& [size, list] : m_layerPool)
        for (SDL_Texture* t : list) SDL_DestroyTexture(t);
}

ImagePtr ViewRenderer::roundedImage(const ImagePtr& image, int dstW, int dstH, int clipX, int clipY, int clipW,
                                    int clipH, double radiusPx) {
    if (dstW <= 0 || dstH <= 0 || clipW <= 0 || clipH <= 0) return nullptr;
    RoundedKey key{image.get(), dstW, dstH, clipX, clipY, clipW, clipH, int(std::lround(radiusPx * 4))};
    auto it = m_rounded.find(key);
    if (it != m_rounded.end() && it->second.source.lock() == image) {
        it->second.lastUse = m_frame;
        return it->second.result;
    }
    // Sample the image stretched to dstW x dstH, over the clip rectangle, with bilinear filtering.
    auto out = std::make_shared<Image>();
    out->width = clipW;
    out->height = clipH;
    out->rgba.assign(size_t(clipW) * clipH * 4, 0);
    const Image& src = *image;
    float r = float(radiusPx);
    for (int y = 0; y < clipH; ++y) {
        float sy = ((clipY + y + 0.5f) / dstH) * src.height - 0.5f;
        for (int x = 0; x < clipW; ++x) {
            float coverage = roundedCoverage(x + 0.5f, y + 0.5f, float(clipW), float(clipH), r);
            if (coverage <= 0) continue;
            float sx = ((clipX + x + 0.5f) / dstW) * src.width - 0.5f;
            if (sx < -0.5f || sy < -0.5f || sx > src.width - 0.5f || sy > src.height - 0.5f) continue;
            int x0 = std::clamp(int(std::floor(sx)), 0, src.width - 1),
                y0 = std::clamp(int(std::floor(sy)), 0, src.height - 1);
            int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
            float fx = std::clamp(sx - x0, 0.0f, 1.0f), fy = std::clamp(sy - y0, 0.0f, 1.0f);
            uint8_t* d = &out->rgba[(size_t(y) * clipW + x) * 4];
            const uint8_t* p00 = &src.rgba[(size_t(y0) * src.width + x0) * 4];
            const uint8_t* p10 = &src.rgba[(size_t(y0) * src.width + x1) * 4];
            const uint8_t* p01 = &src.rgba[(size_t(y1) * src.width + x0) * 4];
            const uint8_t* p11 = &src.rgba[(size_t(y1) * src.width + x1) * 4];
            for (int ch = 0; ch < 4; ++ch) {
                float top = p00[ch] + (p10[ch] - p00[ch]) * fx;
                float bottom = p01[ch] + (p11[ch] - p01[ch]) * fx;
                float v = top + (bottom - top) * fy;
                if (ch == 3) v *= coverage;
                d[ch] = uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f)));
            }
        }
    }
    // Keep the cache small: drop entries whose image is gone or that were not used lately.
    if (m_rounded.size() > 256)
        for (auto i = m_rounded.begin(); i != m_rounded.end();)
            i = (i->second.source.expired() || m_frame - i->second.lastUse > 120) ? m_rounded.erase(i) : std::next(i);
    m_rounded[key] = RoundedEntry{image, out, m_frame};
    return out;
}

SDL_Texture* ViewRenderer::layerTexture(int w, int h) {
    auto key = std::make_pair(w, h);
    auto& list = m_layerPool[key];
    size_t& used = m_layerUse[key];
    m_layerLastUse[key] = m_frame;
    if (used < list.size()) return list[used++];
    SDL_Texture* t = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    list.push_back(t);
    ++used;
    return t;
}

void ViewRenderer::applyClip(const Context& ctx) {
    if (!ctx.hasClip) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        return;
    }
    int x0 = int(std::floor(ctx.clipX)), y0 = int(std::floor(ctx.clipY));
    int x1 = int(std::ceil(ctx.clipX + ctx.clipW)), y1 = int(std::ceil(ctx.clipY + ctx.clipH));
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    SDL_RenderSetClipRect(m_renderer, &r);
}

ViewRenderer::Kept ViewRenderer::kept() const {
    Kept k;
    k.pictures = m_cached.size();
    for (const auto& [view, c] : m_cached) k.bytes += c->pixels.capacity() + 2 * size_t(c->w) * c->h * 4;
    for (const auto& [size, list] : m_layerPool) {
        k.layers += list.size();
        k.bytes += list.size() * size_t(size.first) * size.second * 4;
    }
    k.rounded = m_rounded.size();
    k.scaledTextures = m_textures.scaledCount();
    return k;
}

void ViewRenderer::releaseScaledPictures() {
    m_cached.clear();
    for (auto& [size, list] : m_layerPool)
        for (SDL_Texture* t : list) SDL_DestroyTexture(t);
    m_layerPool.clear();
    m_layerUse.clear();
    m_layerLastUse.clear();
    m_rounded.clear();
    m_textures.dropScaled();
    // Texts are rasterised for the pixels they are shown at: those of the old scale are of no
    // more use, and their textures go with them.
    TextRasterizer::shared().clearCache();
    m_textures.purgeUnused();
}

void ViewRenderer::render(ui::View& root, double scale, bool clear, Point offsetPx) {
    ++m_frame;
    m_scale = scale > 0 ? scale : 1;
    m_painter.m_scale = m_scale;
    if (m_caching && m_lastScale > 0 && m_scale != m_lastScale) {
        // Everything kept was drawn for the old scale (a window made larger or smaller). The
        // memory freed is given back to the system once the frames of the new size are under
        // way (the window's old pixels go at the next present).
        releaseScaledPictures();
        m_trimAtFrame = m_frame + 2;
    }
    m_lastScale = m_scale;
    if (m_trimAtFrame != 0 && m_frame >= m_trimAtFrame) {
        m_trimAtFrame = 0;
        malloc_trim(0);
    }
    m_layerUse.clear();
    // Pictures of subtrees gone or not drawn for a while are dropped, and so are layers of a
    // size not used for a while.
    for (auto it = m_cached.begin(); it != m_cached.end();)
        it = it->second->view.expired() || m_frame - it->second->lastUse > 120 ? m_cached.erase(it) : std::next(it);
    for (auto it = m_layerLastUse.begin(); it != m_layerLastUse.end();) {
        if (m_frame - it->second <= 120) {
            ++it;
            continue;
        }
        for (SDL_Texture* t : m_layerPool[it->first]) SDL_DestroyTexture(t);
        m_layerPool.erase(it->first);
        it = m_layerLastUse.erase(it);
    }
    root.layoutIfNeeded();
    SDL_SetRenderTarget(m_renderer, nullptr);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    const bool inset = offsetPx.x != 0 || offsetPx.y != 0;
    Rect f = root.presentationFrame();
    Context ctx;
    if (inset) {
        ctx.hasClip = true;
        ctx.clipX = float(offsetPx.x);
        ctx.clipY = float(offsetPx.y);
        ctx.clipW = float(f.size.width * m_scale);
        ctx.clipH = float(f.size.height * m_scale);
    }
    // A view that paints the whole canvas opaquely (the game's scene, a screen's opaque
    // background) makes the clear and everything drawn before it invisible.
    m_cover = nullptr;
    m_beforeCover = false;
    m_dimmers.clear();
    m_nextDimmer = 0;
    m_shade = 1;
    m_skipDimmerFill = nullptr;
    if (clear) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(m_renderer, &w, &h);
        SDL_Rect canvas{0, 0, w, h};
        if (inset) {
            int x0 = int(std::floor(ctx.clipX)), y0 = int(std::floor(ctx.clipY));
            canvas = SDL_Rect{x0, y0, int(std::ceil(ctx.clipX + ctx.clipW)) - x0,
                              int(std::ceil(ctx.clipY + ctx.clipH)) - y0};
        }
        m_cover = findCover(root, offsetPx.x - f.origin.x * m_scale, offsetPx.y - f.origin.y * m_scale, canvas);
        m_beforeCover = m_cover != nullptr;
        // A translucent black over the whole canvas is drawn as darker colours beneath it: the
        // same picture without blending a window's worth of pixels.
        bool pastCover = m_cover == nullptr;
        findDimmers(root, offsetPx.x - f.origin.x * m_scale, offsetPx.y - f.origin.y * m_scale, canvas, pastCover,
                    m_dimmers);
    }
    for (const auto& [view, leaves] : m_dimmers) m_shade *= leaves;
    m_painter.m_shade = m_shade;
    if (clear) {
        Color bg = root.backgroundColor();
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_renderer, Uint8(bg.r * 255 * m_shade), Uint8(bg.g * 255 * m_shade),
                               Uint8(bg.b * 255 * m_shade), 255);
        if (!m_cover) SDL_RenderClear(m_renderer);
        if (inset) {
            // The bars around the canvas are black.
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(m_renderer, &w, &h);
            int x0 = int(std::floor(ctx.clipX)), y0 = int(std::floor(ctx.clipY));
            int x1 = int(std::ceil(ctx.clipX + ctx.clipW)), y1 = int(std::ceil(ctx.clipY + ctx.clipH));
            const SDL_Rect bars[] = {
                {0, 0, w, y0}, {0, y1, w, h - y1}, {0, y0, x0, y1 - y0}, {x1, y0, w - x1, y1 - y0}};
            SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
            for (const SDL_Rect& bar : bars)
                if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(m_renderer, &bar);
        }
    }
    m_skipBackground = clear && !m_cover ? &root : nullptr;  // the clear already painted it
    // The root sits at the target's top-left (or the offset) whatever its own origin.
    ctx.originX = offsetPx.x - f.origin.x * m_scale;
    ctx.originY = offsetPx.y - f.origin.y * m_scale;
    drawView(root, ctx);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    m_shade = 1;
    m_painter.m_shade = 1;
}

void ViewRenderer::findDimmers(const ui::View& view, double originX, double originY, const SDL_Rect& canvas,
                               bool& pastCover, std::vector<std::pair<const ui::View*, double>>& out) const {
    // The same path as the cover's: every view on it holds the canvas whole, unfaded and
    // unscaled, so nothing on it is drawn into a layer of its own.
    if (view.isHidden() || view.presentationAlpha() < 0.999 || std::fabs(view.presentationScale() - 1) > 1e-6) return;
    if (&view == m_cover) pastCover = true;
    // A subtree drawn from a kept picture has its blacks in the picture.
    if (view.cachesDrawing()) return;
    const Rect f = view.presentationFrame();
    const double x0 = originX + f.origin.x * m_scale, y0 = originY + f.origin.y * m_scale;
    const double x1 = x0 + f.size.width * m_scale, y1 = y0 + f.size.height * m_scale;
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) return;
    if (x0 > canvas.x || y0 > canvas.y || x1 < canvas.x + canvas.w || y1 < canvas.y + canvas.h) return;
    const Color bg = view.backgroundColor();
    if (pastCover && &view != m_cover && bg.r == 0 && bg.g == 0 && bg.b == 0 && bg.a > 0 && bg.a < 1 &&
        view.cornerRadius() <= 0) {
        // Its fill, blended over the canvas, would leave (1 − alpha) of every colour beneath
        // (the same rounding of alpha as the fill's own).
        out.emplace_back(&view, 1.0 - std::lround(bg.a * 255) / 255.0);
    }
    if (view.clipsToBounds() && view.cornerRadius() > 0) return;
    const Point bo = view.presentationBoundsOrigin();
    for (const auto& sub : view.subviews())
        findDimmers(*sub, x0 - bo.x * m_scale, y0 - bo.y * m_scale, canvas, pastCover, out);
}

const ui::View* ViewRenderer::findCover(const ui::View& view, double originX, double originY,
                                        const SDL_Rect& canvas) const {
    if (view.isHidden() || view.presentationAlpha() < 0.999 || std::fabs(view.presentationScale() - 1) > 1e-6)
        return nullptr;
    const Rect f = view.presentationFrame();
    const double x0 = originX + f.origin.x * m_scale, y0 = originY + f.origin.y * m_scale;
    const double x1 = x0 + f.size.width * m_scale, y1 = y0 + f.size.height * m_scale;
    // Whole pixels only, so that no rounding leaves a line of the canvas unpainted.
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) return nullptr;
    if (x0 > canvas.x || y0 > canvas.y || x1 < canvas.x + canvas.w || y1 < canvas.y + canvas.h) return nullptr;
    const Point bo = view.presentationBoundsOrigin();
    const ui::View* found = nullptr;
    if (!(view.clipsToBounds() && view.cornerRadius() > 0)) {
        for (const auto& sub : view.subviews())
            if (const ui::View* c = findCover(*sub, x0 - bo.x * m_scale, y0 - bo.y * m_scale, canvas)) found = c;
    }
    if (found) return found;
    const Color bg = view.backgroundColor();
    if (view.drawsOpaqueContent() || (bg.a >= 1 && view.cornerRadius() <= 0)) return &view;
    return nullptr;
}

void ViewRenderer::drawView(ui::View& view, const Context& ctx) {
    if (view.isHidden()) return;
    if (m_beforeCover) {
        if (&view == m_cover)
            m_beforeCover = false;
        else if (!m_cover->isDescendantOf(&view))
            return;  // wholly beneath the cover
    }
    if (m_nextDimmer < m_dimmers.size() && m_dimmers[m_nextDimmer].first == &view) {
        // From here on the colours are drawn as they are (up to the blacks still to come), and
        // this view's own fill is what they replace.
        ++m_nextDimmer;
        m_shade = 1;
        for (size_t i = m_nextDimmer; i < m_dimmers.size(); ++i) m_shade *= m_dimmers[i].second;
        m_painter.m_shade = m_shade;
        m_skipDimmerFill = &view;
    }
    double alpha = ctx.alpha * view.presentationAlpha();
    if (alpha <= 0.001) return;
    Rect f = view.presentationFrame();
    double px = ctx.originX + f.origin.x * m_scale, py = ctx.originY + f.origin.y * m_scale;
    double pw = f.size.width * m_scale, ph = f.size.height * m_scale;
    double scale = view.presentationScale();
    if (m_caching && view.cachesDrawing() && ctx.alpha >= 0.999 && drawCached(view, ctx)) return;
    bool roundedClip = view.clipsToBounds() && view.cornerRadius() > 0 && !view.subviews().empty();
    bool groupFade = view.presentationAlpha() < 0.999 && !view.subviews().empty();
    bool layer = std::fabs(scale - 1) > 1e-6 || roundedClip || groupFade;
    if (!layer || pw < 1 || ph < 1 || scale <= 0) {
        if (scale <= 0) return;
        Context inner = ctx;
        inner.alpha = alpha;
        drawViewBody(view, inner, px, py, pw, ph);
        return;
    }
    // Draw the subtree into a layer of its own, then composite it faded and scaled.
    int lw = int(std::ceil(pw)), lh = int(std::ceil(ph));
    SDL_Texture* texture = layerTexture(lw, lh);
    if (!texture) {
        Context inner = ctx;
        inner.alpha = alpha;
        drawViewBody(view, inner, px, py, pw, ph);
        return;
    }
    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    SDL_SetRenderTarget(m_renderer, texture);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    SDL_RenderClear(m_renderer);
    Context inner;
    inner.alpha = 1;
    // The layer holds the colours as they are; it is darkened as a whole where it is shown.
    const double shade = m_shade;
    m_shade = 1;
    m_painter.m_shade = 1;
    drawViewBody(view, inner, 0, 0, pw, ph);
    m_shade = shade;
    m_painter.m_shade = shade;
    if (view.clipsToBounds() && view.cornerRadius() > 0) {
        // Cut the corners out of the layer: everything outside the rounded outline is cleared.
        float r = float(std::min({view.cornerRadius() * m_scale, pw / 2, ph / 2}));
        SDL_RenderSetClipRect(m_renderer, nullptr);
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_Color clear{0, 0, 0, 0};
        std::vector<SDL_Vertex> v;
        int segments = std::clamp(int(r / 2), 2, 16);
        struct Corner {
            float x, y, cx, cy, start;
        } corners[4] = {{0, 0, r, r, float(M_PI)},
                        {float(lw), 0, float(pw) - r, r, float(1.5 * M_PI)},
                        {float(lw), float(lh), float(pw) - r, float(ph) - r, 0},
                        {0, float(lh), r, float(ph) - r, float(0.5 * M_PI)}};
        for (auto& k : corners)
            for (int i = 0; i < segments; ++i) {
                float a0 = k.start + float(M_PI / 2) * i / segments,
                      a1 = k.start + float(M_PI / 2) * (i + 1) / segments;
                v.push_back({{k.x, k.y}, clear, {0, 0}});
                v.push_back({{k.cx + r * std::cos(a0), k.cy + r * std::sin(a0)}, clear, {0, 0}});
                v.push_back({{k.cx + r * std::cos(a1), k.cy + r * std::sin(a1)}, clear, {0, 0}});
            }
        SDL_RenderGeometry(m_renderer, nullptr, v.data(), int(v.size()), nullptr, 0);
    }
    SDL_SetRenderTarget(m_renderer, previous);
    applyClip(ctx);
    SDL_SetTextureAlphaMod(texture, Uint8(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
    const Uint8 shadeByte = Uint8(std::lround(m_shade * 255));
    SDL_SetTextureColorMod(texture, shadeByte, shadeByte, shadeByte);
    float cx = float(px + pw / 2), cy = float(py + ph / 2);
    SDL_FRect dst{cx - float(lw * scale / 2), cy - float(lh * scale / 2), float(lw * scale), float(lh * scale)};
    SDL_RenderCopyF(m_renderer, texture, nullptr, &dst);
}

namespace {
template <typename T>
void appendBytes(std::string& key, const T& value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}
}  // namespace

bool ViewRenderer::describeTree(const ui::View& view, double originX, double originY, std::string& key,
                                float box[4]) const {
    appendBytes(key, &view);
    appendBytes(key, char(view.isHidden()));
    if (view.isHidden()) return true;
    if (view.hasAnimations() || view.isAnimatingContent()) return false;
    if (std::fabs(view.presentationScale() - 1) > 1e-6) return false;
    const Rect f = view.presentationFrame();
    const Point bo = view.presentationBoundsOrigin();
    appendBytes(key, f);
    appendBytes(key, bo);
    appendBytes(key, view.presentationAlpha());
    appendBytes(key, view.backgroundColor());
    appendBytes(key, view.cornerRadius());
    appendBytes(key, char(view.clipsToBounds()));
    appendBytes(key, view.borderWidth());
    appendBytes(key, view.borderColor());
    appendBytes(key, view.subviews().size());
    if (!view.describeContent(key)) return false;
    const double px = originX + f.origin.x * m_scale, py = originY + f.origin.y * m_scale;
    box[0] = std::min(box[0], float(px));
    box[1] = std::min(box[1], float(py));
    box[2] = std::max(box[2], float(px + f.size.width * m_scale));
    box[3] = std::max(box[3], float(py + f.size.height * m_scale));
    for (const auto& sub : view.subviews())
        if (!describeTree(*sub, px - bo.x * m_scale, py - bo.y * m_scale, key, box)) return false;
    return true;
}

bool ViewRenderer::drawCached(ui::View& view, const Context& ctx) {
    // Positions are kept relative to whole pixels, so the picture lands on the same pixel grid
    // as drawing the views directly would.
    const double baseX = std::floor(ctx.originX), baseY = std::floor(ctx.originY);
    const double fracX = ctx.originX - baseX, fracY = ctx.originY - baseY;
    m_key.clear();
    appendBytes(m_key, m_scale);
    appendBytes(m_key, m_shade);
    appendBytes(m_key, fracX);
    appendBytes(m_key, fracY);
    float box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    if (!describeTree(view, fracX, fracY, m_key, box)) return false;
    if (!(box[2] > box[0] && box[3] > box[1])) return true;  // nothing to show
    const int x0 = int(std::floor(box[0])), y0 = int(std::floor(box[1]));
    const int w = int(std::ceil(box[2])) - x0, h = int(std::ceil(box[3])) - y0;
    if (w > 8192 || h > 8192) return false;

    auto& entry = m_cached[&view];
    if (!entry || entry->view.lock().get() != &view) {
        entry = std::make_unique<CachedDrawing>();
        entry->view = std::static_pointer_cast<const ui::View>(view.sharedFromThis());
    }
    CachedDrawing& c = *entry;
    c.lastUse = m_frame;
    if (!c.texture || c.key != m_key || c.w != w || c.h != h) {
        if (!c.target || c.w != w || c.h != h) {
            c.renderer.reset();
            c.target = std::make_unique<OffscreenTarget>(w, h);
            if (!c.target->valid()) {
                c.target.reset();
                return false;
            }
            c.renderer = std::make_unique<ViewRenderer>(c.target->renderer());
            c.renderer->m_caching = false;
            if (c.texture) SDL_DestroyTexture(c.texture);
            // In the layout of the window's pixels, where SDL's software renderer has a fast
            // blend; any other texture is converted pixel by pixel at each copy.
            c.format = SDL_PIXELFORMAT_RGBA32;
            if (SDL_Window* window = SDL_RenderGetWindow(m_renderer); window && !SDL_GetRenderTarget(m_renderer)) {
                const Uint32 f = SDL_GetWindowPixelFormat(window);
                if (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) c.format = SDL_PIXELFORMAT_ARGB8888;
                if (f == SDL_PIXELFORMAT_BGR888 || f == SDL_PIXELFORMAT_ABGR8888) c.format = SDL_PIXELFORMAT_ABGR8888;
            }
            c.texture = SDL_CreateTexture(m_renderer, c.format, SDL_TEXTUREACCESS_STATIC, w, h);
            if (!c.texture) {
                c.format = SDL_PIXELFORMAT_RGBA32;
                c.texture = SDL_CreateTexture(m_renderer, c.format, SDL_TEXTUREACCESS_STATIC, w, h);
            }
            if (!c.texture) return false;
            SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
        }
        ViewRenderer& r = *c.renderer;
        SDL_Renderer* sub = c.target->renderer();
        ++r.m_frame;
        r.m_scale = m_scale;
        r.m_painter.m_scale = m_scale;
        r.m_layerUse.clear();
        SDL_SetRenderTarget(sub, nullptr);
        SDL_RenderSetClipRect(sub, nullptr);
        SDL_SetRenderDrawBlendMode(sub, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sub, 0, 0, 0, 0);
        SDL_RenderClear(sub);
        Context inner;
        inner.originX = fracX - x0;
        inner.originY = fracY - y0;
        r.drawView(view, inner);
        SDL_RenderSetClipRect(sub, nullptr);
        auto& px = c.pixels;
        px.resize(size_t(w) * h * 4);
        if (SDL_RenderReadPixels(sub, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4) != 0) return false;
        // Blending onto a clear target leaves colours multiplied by their coverage; the
        // picture is blended once more when shown, so it keeps plain colours.
        for (size_t i = 0; i + 3 < px.size(); i += 4) {
            const unsigned a = px[i + 3];
            if (a == 0 || a == 255) continue;
            for (int k = 0; k < 3; ++k) px[i + k] = uint8_t(std::min(255u, (px[i + k] * 255u + a / 2) / a));
        }
        // Beneath a translucent black the picture is kept darker (it is shown as often as it is
        // drawn anew when the black comes or goes).
        if (m_shade < 1) {
            const unsigned shade = unsigned(std::lround(m_shade * 255));
            for (size_t i = 0; i + 3 < px.size(); i += 4)
                for (int k = 0; k < 3; ++k) px[i + k] = uint8_t(px[i + k] * shade / 255);
        }
        if (c.format != SDL_PIXELFORMAT_RGBA32)
            SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4, c.format, px.data(), w * 4);
        SDL_UpdateTexture(c.texture, nullptr, px.data(), w * 4);
        c.key = m_key;
        c.w = w, c.h = h;
        ++m_cachedRedraws;
    }
    applyClip(ctx);
    SDL_SetTextureColorMod(c.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(c.texture, 255);
    const SDL_Rect dst{int(baseX) + x0, int(baseY) + y0, w, h};
    SDL_RenderCopy(m_renderer, c.texture, nullptr, &dst);
    return true;
}

void ViewRenderer::drawViewBody(ui::View& view, const Context& ctx, double px, double py, double pw, double ph) {
    applyClip(ctx);
    Point bo = view.presentationBoundsOrigin();
    Rect local{{0, 0}, view.presentationFrame().size};
    m_painter.m_alpha = ctx.alpha;
    m_painter.m_originX = px;
    m_painter.m_originY = py;
    // An ancestor of the cover paints nothing of its own beneath it.
    const bool covered = m_beforeCover;
    Color bg = view.backgroundColor();
    if (bg.a > 0 && &view != m_skipBackground && &view != m_skipDimmerFill && !covered) {
        if (view.cornerRadius() > 0)
            m_painter.fillRoundedRect(local, view.cornerRadius(), bg);
        else
            m_painter.fillRect(local, bg);
    }
    Context child = ctx;
    if (view.clipsToBounds()) {
        float x0 = float(px), y0 = float(py), x1 = float(px + pw), y1 = float(py + ph);
        if (ctx.hasClip) {
            x0 = std::max(x0, ctx.clipX);
            y0 = std::max(y0, ctx.clipY);
            x1 = std::min(x1, ctx.clipX + ctx.clipW);
            y1 = std::min(y1, ctx.clipY + ctx.clipH);
        }
        if (x1 <= x0 || y1 <= y0) return;
        child.hasClip = true;
        child.clipX = x0;
        child.clipY = y0;
        child.clipW = x1 - x0;
        child.clipH = y1 - y0;
    }
    // Own content scrolls with the bounds origin, as the subviews do.
    m_painter.m_originX = px - bo.x * m_scale;
    m_painter.m_originY = py - bo.y * m_scale;
    applyClip(child);
    if (!covered) view.drawContent(m_painter);
    child.originX = px - bo.x * m_scale;
    child.originY = py - bo.y * m_scale;
    for (size_t i = 0; i < view.subviews().size(); ++i) {
        ui::ViewPtr sub = view.subviews()[i];
        drawView(*sub, child);
    }
    applyClip(child);
    m_painter.m_alpha = ctx.alpha;
    m_painter.m_originX = px - bo.x * m_scale;
    m_painter.m_originY = py - bo.y * m_scale;
    view.drawOverlay(m_painter);
    if (view.borderWidth() > 0) {
        applyClip(ctx);
        m_painter.m_alpha = ctx.alpha;
        m_painter.m_originX = px;
        m_painter.m_originY = py;
        m_painter.strokeRoundedRect(local, view.cornerRadius(), view.borderWidth(), view.borderColor());
    }
}

ImagePtr renderViewToImage(ui::View& view, double scale, std::shared_ptr<Image> into) {
    if (!ensureSdlVideo()) return nullptr;
    view.layoutIfNeeded();
    Size size = view.frame().size;
    int w = int(std::ceil(size.width * scale)), h = int(std::ceil(size.height * scale));
    OffscreenTarget target(w, h, std::move(into));
    if (!target.valid()) return nullptr;
    {
        // The target starts transparent. The renderer and its textures go before the target.
        ViewRenderer renderer(target.renderer());
        renderer.render(view, scale, false);
    }
    return target.takePixels(scale);
}

}  // namespace platform::graphics
