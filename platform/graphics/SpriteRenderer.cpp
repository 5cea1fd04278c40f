#include "platform/graphics/SpriteRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/SdlContext.h"
#include "platform/graphics/TextRasterizer.h"
#include "platform/sprite/Label.h"
#include "platform/sprite/Sprite.h"

namespace platform::graphics {

using sprite::AffineTransform;
using sprite::Label;
using sprite::Node;
using sprite::Sprite;

namespace {

// Upright opaque pictures at least this large (in pixels) are scaled once and then copied.
constexpr int kPrescaleArea = 256 * 256;

uint8_t channel(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// Text is rasterised at the pixel density it is shown at, in steps, so that a slowly zooming
// camera reuses the cached picture instead of drawing the text again every frame.
double textScale(const AffineTransform& t) {
    const double density = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    return std::clamp(std::round(density * 8.0) / 8.0, 0.25, 8.0);
}

// The colour to multiply into a picture once: in a darkened scene (which stays so while a panel
// is up) every picture's colour; otherwise none, and a tinted picture is tinted as it is copied.
SdlTextureCache::Tint bakedTint(SDL_Color color, double shade) {
    if (shade >= 1) return {};
    return SdlTextureCache::Tint{color.r, color.g, color.b};
}

}  // namespace

struct SpriteRenderer::Frame {
    struct Item {
        double z;
        uint32_t order;
        SDL_Texture* texture;  // nullptr: a filled rectangle
        SDL_FPoint corner[4];  // lower-left, lower-right, upper-right, upper-left (local y upward)
        SDL_Color color;
        bool upright;   // neither turned nor mirrored on screen: drawn as a plain (stretched) copy
        bool opaque;    // a picture without transparency, drawn at full alpha: copied without blending
        int32_t image;  // index into images, -1 for a filled rectangle
        // A turned or mirrored picture that keeps its right angles (no shear): drawn as a turned
        // copy of `box`, which SDL's software renderer does much faster than two triangles. (Its
        // triangles also lose a quarter turn: an axis-aligned quad becomes a plain blit.)
        bool turnedCopy;
        SDL_FRect box;  // the unturned rectangle, centred where the quad is
        double angle;   // degrees, clockwise on screen
        SDL_RendererFlip flip;
    };
    std::unordered_map<const Image*, std::pair<std::weak_ptr<const Image>, bool>> opaqueImages;
    std::vector<Item> items;
    std::vector<uint32_t> sorted;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<ImagePtr> images;  // the pictures of this frame's items, kept alive until drawn
    uint32_t order = 0;
    SDL_Rect clip{};
};

SpriteRenderer::SpriteRenderer(SDL_Renderer* renderer)
    : m_renderer(renderer), m_textures(renderer), m_prescaled(renderer), m_frame(std::make_unique<Frame>()) {}

SpriteRenderer::~SpriteRenderer() = default;

Point SpriteRenderer::pixelForScenePoint(Point p) const {
    return {m_lastOriginX + p.x * m_lastScale, m_lastOriginY - p.y * m_lastScale};
}

size_t SpriteRenderer::scaledCount() const {
    return m_prescaled.size() + m_textures.scaledCount();
}

void SpriteRenderer::render(const sprite::Scene& scene, Viewport vp, double shade) {
    m_stats = {};
    if (!m_renderer) return;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(m_renderer, &outW, &outH);
    const bool whole = vp.width <= 0 || vp.height <= 0;
    if (whole) vp = {0, 0, outW, outH};
    if (vp.width <= 0 || vp.height <= 0) return;

    // Aspect fill: the scene covers the viewport, centred.
    const Size size = scene.size();
    const double sw = size.width > 0 ? size.width : vp.width;
    const double sh = size.height > 0 ? size.height : vp.height;
    const double k = std::max(vp.width / sw, vp.height / sh);
    const Point anchor = scene.anchorPoint();
    const bool resized = k != m_lastScale;
    if (resized) {
        // Shown at another size (the window was resized): what was scaled for the old one goes.
        m_prescaled.clear();
        m_textures.dropScaled();
    }
    m_lastScale = k;
    m_lastOriginX = vp.x + vp.width / 2.0 + (anchor.x * sw - sw / 2) * k;
    m_lastOriginY = vp.y + vp.height / 2.0 - (anchor.y * sh - sh / 2) * k;
    const AffineTransform toPixels{k, 0, 0, -k, m_lastOriginX, m_lastOriginY};

    Frame& f = *m_frame;
    f.items.clear();
    f.images.clear();
    // And so do the textures of texts drawn for it, now that nothing holds their pictures.
    if (resized) m_textures.purgeUnused();
    m_prescaled.startFrame();
    f.order = 0;
    f.clip = SDL_Rect{vp.x, vp.y, vp.width, vp.height};

    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    // A caller's clip (a view tree drawing around the scene) is kept and narrowed to the viewport.
    SDL_Rect callerClip{};
    const bool callerClips = SDL_RenderIsClipEnabled(m_renderer);
    if (callerClips) SDL_RenderGetClipRect(m_renderer, &callerClip);
    if (!whole) {
        SDL_Rect clip = f.clip;
        if (callerClips && !SDL_IntersectRect(&callerClip, &f.clip, &clip)) return;
        SDL_RenderSetClipRect(m_renderer, &clip);
    }

    // Walk the tree depth-first in child order; hidden subtrees are skipped whole.
    struct Entry {
        const Node* node;
        AffineTransform transform;
        double z;
        double alpha;
    };
    std::vector<Entry> stack;
    const auto& top = scene.children();
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        stack.push_back({it->get(), toPixels, scene.zPosition(), scene.alpha()});
    }
    while (!stack.empty()) {
        Entry e = stack.back();
        stack.pop_back();
        const Node& node = *e.node;
        if (node.isHidden()) continue;
        const AffineTransform t = e.transform.concat(node.localTransform());
        const double z = e.z + node.zPosition();
        const double alpha = e.alpha * node.alpha();
        const auto& children = node.children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({it->get(), t, z, alpha});
        if (alpha <= 0) continue;

        double left = 0, bottom = 0, width = 0, height = 0;
        Color tint = Color::white();
        ImagePtr image;
        bool filled = false;
        if (node.kind() == Node::Kind::Sprite) {
            const auto& s = static_cast<const Sprite&>(node);
            const Size base = s.baseSize();
            if (!(base.width > 0) || !(base.height > 0)) continue;
            width = base.width;
            height = base.height;
            left = -s.anchorPoint().x * width;
            bottom = -s.anchorPoint().y * height;
            if (s.texture()) {
                image = s.texture()->image();
                if (!image) continue;  // a handle without pixels has nothing to show
                const double blend = std::clamp(s.colorBlendFactor(), 0.0, 1.0);
                const Color c = s.color();
                tint = Color{float(1 - blend + blend * c.r), float(1 - blend + blend * c.g),
                             float(1 - blend + blend * c.b), 1.0f};
            } else {
                filled = true;
                tint = s.color();
            }
        } else if (node.kind() == Node::Kind::Label) {
            const auto& l = static_cast<const Label&>(node);
            if (l.text().empty() || !(l.fontSize() > 0)) continue;
            image = TextRasterizer::shared().render(l.text(), l.fontSize(), l.fontColor(), textScale(t));
            if (!image) continue;
            width = image->pointWidth();
            height = image->pointHeight();
            switch (l.horizontalAlignmentMode()) {
                case Label::HorizontalAlignment::Center:
                    left = -width / 2;
                    break;
                case Label::HorizontalAlignment::Left:
                    left = 0;
                    break;
                case Label::HorizontalAlignment::Right:
                    left = -width;
                    break;
            }
            switch (l.verticalAlignmentMode()) {
                // The line's descent (about a fifth of its height) hangs below the baseline.
                case Label::VerticalAlignment::Baseline:
                    bottom = -height * 0.2;
                    break;
                case Label::VerticalAlignment::Center:
                    bottom = -height / 2;
                    break;
                case Label::VerticalAlignment::Top:
                    bottom = -height;
                    break;
                case Label::VerticalAlignment::Bottom:
                    bottom = 0;
                    break;
            }
        } else {
            continue;
        }

        Frame::Item item;
        const Point local[4] = {
            {left, bottom}, {left + width, bottom}, {left + width, bottom + height}, {left, bottom + height}};
        float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
        for (int i = 0; i < 4; ++i) {
            const Point p = t.apply(local[i]);
            item.corner[i] = {float(p.x), float(p.y)};
            minX = std::min(minX, item.corner[i].x), maxX = std::max(maxX, item.corner[i].x);
            minY = std::min(minY, item.corner[i].y), maxY = std::max(maxY, item.corner[i].y);
        }
        if (!(maxX > vp.x && minX < vp.x + vp.width && maxY > vp.y && minY < vp.y + vp.height)) {
            ++m_stats.culled;
            continue;
        }
        // Screen y runs downward, so an upright quad has a positive x and a negative y scale.
        item.upright = t.b == 0 && t.c == 0 && t.a > 0 && t.d < 0;
        item.texture = nullptr;
        item.image = -1;
        item.opaque = false;
        item.turnedCopy = false;
        if (!filled && !item.upright) {
            const double sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
            if (sx > 0 && sy > 0 && std::fabs(t.a * t.c + t.b * t.d) <= 1e-9 * sx * sy) {
                const Point centre = t.apply({left + width / 2, bottom + height / 2});
                item.turnedCopy = true;
                item.box = SDL_FRect{float(centre.x - sx * width / 2), float(centre.y - sy * height / 2),
                                     float(sx * width), float(sy * height)};
                item.angle = std::atan2(t.b, t.a) * 180 / M_PI;
                // Screen y runs downward: a positive determinant is a mirror image.
                item.flip = t.a * t.d - t.b * t.c > 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
            }
        }
        item.z = z;
        item.order = f.order++;
        item.color = SDL_Color{channel(tint.r * shade), channel(tint.g * shade), channel(tint.b * shade),
                               channel(tint.a * alpha)};
        if (!filled) {
            item.texture = m_textures.textureFor(image);
            if (!item.texture) continue;
            item.opaque = item.color.a == 255 && isOpaque(image);
            item.image = static_cast<int32_t>(f.images.size());
            f.images.push_back(image);
        }
        f.items.push_back(item);
    }

    // Global z decides; equal z keeps the walk's order.
    f.sorted.resize(f.items.size());
    for (uint32_t i = 0; i < f.sorted.size(); ++i) f.sorted[i] = i;
    std::sort(f.sorted.begin(), f.sorted.end(), [&](uint32_t a, uint32_t b) {
        const auto& x = f.items[a];
        const auto& y = f.items[b];
        return x.z != y.z ? x.z < y.z : x.order < y.order;
    });

    // The background colour shows only where no opaque picture covers the output (the game's
    // tiles cover all of it): filling under them would be a window's worth of pixels for nothing.
    // (A clear paints the whole output, whatever the clip.)
    SDL_Rect visible = f.clip;
    if (!whole && callerClips && !SDL_IntersectRect(&callerClip, &f.clip, &visible)) visible = SDL_Rect{0, 0, 0, 0};
    if ((whole && callerClips) || !opaqueItemsCover(visible)) {
        m_stats.backgroundFilled = true;
        const Color bg = scene.backgroundColor();
        SDL_SetRenderDrawColor(m_renderer, channel(bg.r * shade), channel(bg.g * shade), channel(bg.b * shade),
                               channel(bg.a));
        if (whole) {
            SDL_RenderClear(m_renderer);
        } else {
            SDL_SetRenderDrawBlendMode(m_renderer, bg.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_RenderFillRect(m_renderer, &f.clip);
            SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
        }
    }

    // Upright quads are plain stretched copies, which SDL's software renderer draws exactly and
    // fast; turned pictures are turned copies; the rest (sheared pictures, turned filled
    // rectangles) go as triangles, consecutive ones of one texture in one call.
    static constexpr SDL_FPoint kUv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    size_t i = 0;
    while (i < f.sorted.size()) {
        const auto& first = f.items[f.sorted[i]];
        if (first.upright) {
            const SDL_FRect dst{first.corner[3].x, first.corner[3].y, first.corner[1].x - first.corner[3].x,
                                first.corner[1].y - first.corner[3].y};
            if (first.texture) {
                SDL_Texture* texture = first.texture;
                // Whole-pixel edges, rounded where neighbouring tiles round them too, so that
                // tiles meet without a gap (and opaque pictures cover the pixels the background
                // test above counts).
                const float x0 = std::round(dst.x), y0 = std::round(dst.y);
                const int w = static_cast<int>(std::round(dst.x + dst.w) - x0);
                const int h = static_cast<int>(std::round(dst.y + dst.h) - y0);
                SDL_FRect at{x0, y0, float(w), float(h)};
                const ImagePtr& image = f.images[first.image];
                SDL_Color color = first.color;
                if (first.opaque) {
                    // Scaled or darkened once, then copied pixel for pixel (a darkened copy would
                    // otherwise multiply every pixel of the background again each frame).
                    const bool tinted = color.r != 255 || color.g != 255 || color.b != 255;
                    if (w * h >= kPrescaleArea && (w != image->width || h != image->height || tinted)) {
                        if (SDL_Texture* copy = m_prescaled.get(image, texture, w, h, color.r, color.g, color.b)) {
                            texture = copy;
                            color = SDL_Color{255, 255, 255, 255};
                        }
                    }
                }
                if (texture == first.texture) {
                    // The software renderer draws a copy at its rectangle's whole pixels; a
                    // picture shown at another size is scaled to it once and then copied pixel
                    // for pixel. In a darkened scene the colour is multiplied in then too.
                    const int shownW = static_cast<int>(at.w), shownH = static_cast<int>(at.h);
                    const SdlTextureCache::Tint tint = bakedTint(color, shade);
                    if (shownW != image->width || shownH != image->height || !tint.none()) {
                        SDL_Texture* scaled = m_textures.textureFor(image, shownW, shownH, false, tint);
                        if (scaled && scaled != texture) {
                            texture = scaled;
                            at.w = float(shownW), at.h = float(shownH);
                            if (!tint.none()) color.r = color.g = color.b = 255;
                        }
                    }
                }
                SDL_SetTextureBlendMode(texture, first.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
                SDL_SetTextureAlphaMod(texture, color.a);
                SDL_RenderCopyF(m_renderer, texture, nullptr, &at);
            } else {
                // An opaque colour needs no blending, which the software renderer does pixel by
                // pixel (the area outside the world can fill most of the window).
                const bool opaque = first.color.a == 255;
                if (opaque) SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(m_renderer, first.color.r, first.color.g, first.color.b, first.color.a);
                SDL_RenderFillRectF(m_renderer, &dst);
                if (opaque) SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
            }
            ++m_stats.drawn;
            ++m_stats.batches;
            ++i;
            continue;
        }
        if (first.turnedCopy) {
            // The software renderer scales the picture to the box's whole pixels before turning
            // it, about the box's centre: a picture scaled to that size once is turned as it is.
            // There it samples the nearest texel, as its textured triangles do: turning smoothly
            // reads four texels for every pixel and costs about three times as much, the most of
            // a frame full of snakes. Other renderers turn smoothly.
            SDL_Texture* texture = first.texture;
            SDL_FRect box = first.box;
            const SDL_FPoint centre{box.w / 2, box.h / 2};
            const ImagePtr& image = f.images[first.image];
            const int shownW = static_cast<int>(box.w), shownH = static_cast<int>(box.h);
            SDL_Color color = first.color;
            const SdlTextureCache::Tint tint = bakedTint(color, shade);
            if (SDL_Texture* scaled = m_textures.textureFor(image, shownW, shownH, true, tint);
                scaled && scaled != texture) {
                texture = scaled;
                box.w = float(shownW), box.h = float(shownH);
                if (!tint.none()) color.r = color.g = color.b = 255;
            }
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
            SDL_SetTextureAlphaMod(texture, first.color.a);
            SDL_RenderCopyExF(m_renderer, texture, nullptr, &box, first.angle, &centre, first.flip);
            ++m_stats.drawn;
            ++m_stats.batches;
            ++i;
            continue;
        }
        SDL_Texture* texture = first.texture;
        if (texture) {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, 255);
        }
        f.vertices.clear();
        f.indices.clear();
        for (; i < f.sorted.size() && !f.items[f.sorted[i]].upright && !f.items[f.sorted[i]].turnedCopy &&
               f.items[f.sorted[i]].texture == texture;
             ++i) {
            const auto& item = f.items[f.sorted[i]];
            const int base = static_cast<int>(f.vertices.size());
            for (int c = 0; c < 4; ++c) f.vertices.push_back(SDL_Vertex{item.corner[c], item.color, kUv[c]});
            for (int idx : {0, 1, 2, 0, 2, 3}) f.indices.push_back(base + idx);
            ++m_stats.drawn;
        }
        SDL_RenderGeometry(m_renderer, texture, f.vertices.data(), static_cast<int>(f.vertices.size()),
                           f.indices.data(), static_cast<int>(f.indices.size()));
        ++m_stats.batches;
    }
    if (!whole) SDL_RenderSetClipRect(m_renderer, callerClips ? &callerClip : nullptr);
}

bool SpriteRenderer::opaqueItemsCover(const SDL_Rect& area) const {
    if (area.w <= 0 || area.h <= 0) return true;  // nothing of the background shows
    const Frame& f = *m_frame;
    // The whole pixels each opaque upright item paints for sure, within the area.
    std::vector<SDL_Rect> rects;
    for (const auto& item : f.items) {
        if (!item.upright || item.color.a != 255) continue;
        if (item.texture && !item.opaque) continue;
        // The same sums as the drawing below, so that both round alike.
        const float x = item.corner[3].x, y = item.corner[3].y;
        const float r = x + (item.corner[1].x - x), b = y + (item.corner[1].y - y);
        SDL_Rect px;
        if (item.texture) {
            // Drawn at its rounded edges (see the drawing below).
            px.x = int(std::round(x)), px.y = int(std::round(y));
            px.w = int(std::round(r)) - px.x, px.h = int(std::round(b)) - px.y;
        } else {
            px.x = int(std::ceil(x)), px.y = int(std::ceil(y));
            px.w = int(std::floor(r)) - px.x, px.h = int(std::floor(b)) - px.y;
        }
        SDL_Rect in;
        if (SDL_IntersectRect(&px, &area, &in)) rects.push_back(in);
        if (rects.size() > 64) return false;  // not a tiled background: not worth the test
    }
    if (rects.empty()) return false;
    // Column by column between the rectangles' vertical edges, the rectangles spanning the
    // column must cover it from top to bottom.
    std::vector<int> xs{area.x, area.x + area.w};
    for (const auto& r : rects) xs.push_back(r.x), xs.push_back(r.x + r.w);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<std::pair<int, int>> spans;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        const int x0 = xs[i], x1 = xs[i + 1];
        if (x0 < area.x || x1 > area.x + area.w) continue;
        spans.clear();
        for (const auto& r : rects)
            if (r.x <= x0 && r.x + r.w >= x1) spans.emplace_back(r.y, r.y + r.h);
        std::sort(spans.begin(), spans.end());
        int reached = area.y;
        for (const auto& [top, bottom] : spans) {
            if (top > reached) break;
            reached = std::max(reached, bottom);
        }
        if (reached < area.y + area.h) return false;
    }
    return true;
}

bool SpriteRenderer::isOpaque(const ImagePtr& image) {
    auto& known = m_frame->opaqueImages;
    auto it = known.find(image.get());
    if (it != known.end() && it->second.first.lock() == image) return it->second.second;
    bool opaque = true;
    for (size_t i = 3; i < image->rgba.size() && opaque; i += 4) opaque = image->rgba[i] == 255;
    if (known.size() > 1024) known.clear();
    known[image.get()] = {image, opaque};
    return opaque;
}

ImagePtr SpriteRenderer::snapshot(const sprite::Scene& scene, int width, int height) {
    ensureSdlVideo();
    OffscreenTarget target(width, height);
    if (!target.valid()) return nullptr;
    SpriteRenderer renderer(target.renderer());
    renderer.render(scene);
    return target.readPixels();
}

bool SpriteRenderer::saveSnapshot(const sprite::Scene& scene, int width, int height,
                                  const std::filesystem::path& path) {
    ImagePtr image = snapshot(scene, width, height);
    return image && savePng(*image, path);
}

}  // namespace platform::graphics
