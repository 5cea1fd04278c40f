/*
 * Walks a view tree depth first and draws it into an SDL renderer's current target. render and
 * drawSubtree each call startFrame, set the plan, shade and skip pointers, then hand the first
 * view to drawView. For each view, drawView picks one of four ways to draw it: nothing, a kept
 * picture, a layer, or in place. drawViewBody paints background, content, subviews, overlay and
 * border in that order, passing a Context of origin, combined alpha and clip down to the children.
 * The cover, shade and skip pointers are state shared across the whole walk, so drawView is only
 * reached after one of the two entry points has set them.
 */
#include "platform/ui/render/ViewRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/SdlContext.h"

namespace platform::graphics {

// Members initialise in declaration order, and m_memory and m_painter take references to caches
// declared before them in the header; reordering those fields would hand them objects not yet
// built.
ViewRenderer::ViewRenderer(SDL_Renderer* renderer, Pictures pictures)
    : m_renderer(renderer),
      m_keepsPictures(pictures == Pictures::On),
      m_textures(renderer),
      m_layers(renderer),
      m_pictures(renderer),
      m_memory(DrawingMemory::Caches{m_pictures, m_layers, m_rounded, m_textures}),
      m_painter(renderer, m_textures, m_rounded) {}

ViewRenderer::~ViewRenderer() = default;

ViewRenderer::Kept ViewRenderer::kept() const {
    Kept k;
    k.pictures = m_pictures.count();
    k.layers = m_layers.count();
    k.bytes = m_pictures.bytes() + m_layers.bytes();
    k.rounded = m_rounded.size();
    k.scaledTextures = m_textures.scaledCount();
    return k;
}

void ViewRenderer::startFrame(double scale) {
    // A scale of zero or less is taken as 1.
    m_scale = scale > 0 ? scale : 1;
    m_painter.setScale(m_scale);
    // Everything kept was drawn for one scale (a window made larger or smaller).
    if (m_keepsPictures) m_memory.startFrame(m_scale);
    // The caches age their entries every frame, whether or not pictures are kept.
    m_rounded.startFrame();
    m_layers.startFrame();
    m_pictures.startFrame();
}

// The renderer and its painter keep the shade in step, so it is only changed through here.
void ViewRenderer::setShade(double shade) {
    m_shade = shade;
    m_painter.setShade(shade);
}

void ViewRenderer::applyClip(const Context& ctx) {
    if (!ctx.hasClip) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        return;
    }
    // The float clip is widened outward to whole pixels: 10.3 to 20.6 becomes pixels 10 to 21,
    // width 11; an inverted clip becomes empty, never negative.
    int x0 = int(std::floor(ctx.clipX)), y0 = int(std::floor(ctx.clipY));
    int x1 = int(std::ceil(ctx.clipX + ctx.clipW)), y1 = int(std::ceil(ctx.clipY + ctx.clipH));
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    SDL_RenderSetClipRect(m_renderer, &r);
}

void ViewRenderer::render(ui::View& root, double scale, bool clear, Point offsetPx, SDL_Texture* target) {
    startFrame(scale);
    root.layoutIfNeeded();
    SDL_SetRenderTarget(m_renderer, target);
    // A clip left from an earlier draw is dropped before anything is painted.
    SDL_RenderSetClipRect(m_renderer, nullptr);
    const bool inset = offsetPx.x != 0 || offsetPx.y != 0;
    Rect f = root.presentationFrame();
    Context ctx;
    // Only an offset root is clipped, to its frame in pixels starting at the offset.
    if (inset) {
        ctx.hasClip = true;
        ctx.clipX = float(offsetPx.x);
        ctx.clipY = float(offsetPx.y);
        ctx.clipW = float(f.size.width * m_scale);
        ctx.clipH = float(f.size.height * m_scale);
    }
    // The root sits at the target's top-left (or the offset) whatever its own origin.
    ctx.originX = offsetPx.x - f.origin.x * m_scale;
    ctx.originY = offsetPx.y - f.origin.y * m_scale;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(m_renderer, &outW, &outH);
    // Without an offset the clip fields stay zero, and these values are used only for the inset
    // canvas and bars; with offset x 10.5, a 100 pt wide root and scale 2, x0 is 10 and x1 is 211.
    const int x0 = int(std::floor(ctx.clipX)), y0 = int(std::floor(ctx.clipY));
    const int x1 = int(std::ceil(ctx.clipX + ctx.clipW)), y1 = int(std::ceil(ctx.clipY + ctx.clipH));
    // Only a frame that paints the whole canvas (a cleared one) can leave what is covered out.
    m_plan = FramePlan();
    // Without clear the plan stays empty, so no cover or dimmer applies and every view is drawn.
    if (clear) {
        const FramePlan::Canvas canvas =
            inset ? FramePlan::Canvas{x0, y0, x1 - x0, y1 - y0} : FramePlan::Canvas{0, 0, outW, outH};
        m_plan = FramePlan::make(root, ctx.originX, ctx.originY, m_scale, canvas, m_keepsPictures);
    }
    // With a cover, the walk paints nothing until it reaches that view.
    m_beforeCover = m_plan.cover() != nullptr;
    m_skipDimmerFill = nullptr;
    // The starting shade comes from the plan's blacks and also darkens the background clear below.
    setShade(m_plan.shadeAtStart());
    if (clear) {
        Color bg = root.backgroundColor();
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(m_renderer, Uint8(bg.r * 255 * m_shade), Uint8(bg.g * 255 * m_shade),
                               Uint8(bg.b * 255 * m_shade), 255);
        // With a cover the clear is left out, because the cover paints the whole canvas.
        if (!m_plan.cover()) SDL_RenderClear(m_renderer);
        if (inset) {
            // The bars around the canvas are black.
            const SDL_Rect bars[] = {
                {0, 0, outW, y0}, {0, y1, outW, outH - y1}, {0, y0, x0, y1 - y0}, {x1, y0, outW - x1, y1 - y0}};
            SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
            for (const SDL_Rect& bar : bars)
                if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(m_renderer, &bar);
        }
    }
    m_skipBackground = clear && !m_plan.cover() ? &root : nullptr;  // the clear already painted it
    drawView(root, ctx);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    // The painter is left unshaded once the frame is drawn.
    setShade(1);
}

// Every piece of frame state that render sets is reset here, so a plan, cover or skip from an
// earlier render cannot affect this draw.
void ViewRenderer::drawSubtree(ui::View& view, double scale, Point originPx) {
    startFrame(scale);
    m_plan = FramePlan();
    m_beforeCover = false;
    m_skipBackground = m_skipDimmerFill = nullptr;
    setShade(1);
    Context ctx;
    ctx.originX = originPx.x;
    ctx.originY = originPx.y;
    drawView(view, ctx);
}

void ViewRenderer::drawView(ui::View& view, const Context& ctx) {
    // A hidden view hides its whole subtree.
    if (view.isHidden()) return;
    // Before the cover, only the cover and its ancestors are walked; everything else drawn earlier
    // lies beneath it. Reaching the cover ends the skipping for all that follows.
    if (m_beforeCover) {
        if (&view == m_plan.cover())
            m_beforeCover = false;
        else if (!m_plan.cover()->isDescendantOf(&view))
            return;  // wholly beneath the cover
    }
    if (double shade = 1; m_plan.isDimmer(view, shade)) {
        // From here on the colours are drawn as they are (up to the blacks still to come), and
        // this view's own fill is what they replace.
        setShade(shade);
        m_skipDimmerFill = &view;
    }
    Rect f = view.presentationFrame();
    // The parent's content origin (100, 50) and frame origin (10, 20) at scale 2 give (120, 90).
    double px = ctx.originX + f.origin.x * m_scale, py = ctx.originY + f.origin.y * m_scale;
    double pw = f.size.width * m_scale, ph = f.size.height * m_scale;
    Context inner = ctx;
    // Children inherit the product of all ancestor alphas.
    inner.alpha = ctx.alpha * view.presentationAlpha();
    auto drawing = FramePlan::drawingOf(view, ctx.alpha, m_scale, m_keepsPictures);
    // The clip is applied first because the cache draws within the target's current clip. If the
    // cache declines, the choice is made again as if pictures were off.
    if (drawing == FramePlan::Drawing::Picture) {
        applyClip(ctx);
        if (m_pictures.draw(view, m_scale, m_shade, ctx.originX, ctx.originY)) return;
        drawing = FramePlan::drawingOf(view, ctx.alpha, m_scale, false);
    }
    switch (drawing) {
        case FramePlan::Drawing::None:
        case FramePlan::Drawing::Picture:
            return;
        case FramePlan::Drawing::Layer:
            drawInLayer(view, ctx, inner.alpha, px, py, pw, ph);
            return;
        case FramePlan::Drawing::InPlace:
            drawViewBody(view, inner, px, py, pw, ph);
            return;
    }
}

// The layer size is rounded up: 100.2 px becomes 101.
void ViewRenderer::drawInLayer(ui::View& view, const Context& ctx, double alpha, double px, double py, double pw,
                               double ph) {
    // Draw the subtree into a layer of its own, then composite it faded and scaled.
    const int lw = int(std::ceil(pw)), lh = int(std::ceil(ph));
    SDL_Texture* texture = m_layers.take(lw, lh);
    // With no texture from the pool, the subtree is drawn in place at the combined alpha, and the
    // presentation scale is not applied.
    if (!texture) {
        Context inner = ctx;
        inner.alpha = alpha;
        drawViewBody(view, inner, px, py, pw, ph);
        return;
    }
    // The outer target is kept so drawing resumes there; it may itself be another layer.
    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    SDL_SetRenderTarget(m_renderer, texture);
    SDL_RenderSetClipRect(m_renderer, nullptr);
    // With blending off, the clear leaves fully transparent pixels.
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    SDL_RenderClear(m_renderer);
    // The layer holds the colours as they are; it is darkened as a whole where it is shown.
    const double shade = m_shade;
    setShade(1);
    // In the layer the view sits at (0, 0) with a fresh Context, so full opacity and no clip; both
    // are applied only when the layer is composited.
    drawViewBody(view, Context{}, 0, 0, pw, ph);
    setShade(shade);
    if (view.clipsToBounds() && view.cornerRadius() > 0) {
        // Cut the corners out of the layer: everything outside the rounded outline is cleared.
        float r = float(std::min({view.cornerRadius() * m_scale, pw / 2, ph / 2}));
        SDL_RenderSetClipRect(m_renderer, nullptr);
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
        SDL_Color clear{0, 0, 0, 0};
        std::vector<SDL_Vertex> v;
        // The number of segments per quarter arc grows with the radius: r 10 gives 5, r 40 or more
        // gives 16, and any r below 6 gives 2.
        int segments = std::clamp(int(r / 2), 2, 16);
        struct Corner {
            // Each corner fans triangles from the layer's corner point to a quarter arc around
            // (cx, cy), from angle start to start plus π/2. Corner points use the whole-pixel
            // layer size so the cut reaches the last pixel row and column.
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
        // Drawn without blending, the triangles write transparent pixels over the corners.
        SDL_RenderGeometry(m_renderer, nullptr, v.data(), int(v.size()), nullptr, 0);
    }
    SDL_SetRenderTarget(m_renderer, previous);
    applyClip(ctx);
    // Alpha 0.5 gives an alpha mod of 128; a shade of 0.8 gives a colour mod of 204.
    SDL_SetTextureAlphaMod(texture, Uint8(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
    const Uint8 shadeByte = Uint8(std::lround(m_shade * 255));
    SDL_SetTextureColorMod(texture, shadeByte, shadeByte, shadeByte);
    // The presentation scale grows the layer about the view's centre: a 100 px layer at 1.2 covers
    // 120 px, 10 past each side.
    const double scale = view.presentationScale();
    float cx = float(px + pw / 2), cy = float(py + ph / 2);
    SDL_FRect dst{cx - float(lw * scale / 2), cy - float(lh * scale / 2), float(lw * scale), float(lh * scale)};
    SDL_RenderCopyF(m_renderer, texture, nullptr, &dst);
}

void ViewRenderer::drawViewBody(ui::View& view, const Context& ctx, double px, double py, double pw, double ph) {
    applyClip(ctx);
    Point bo = view.presentationBoundsOrigin();
    Rect local{{0, 0}, view.presentationFrame().size};
    m_painter.setOpacity(ctx.alpha);
    m_painter.setOrigin(px, py);
    // An ancestor of the cover paints nothing of its own beneath it.
    const bool covered = m_beforeCover;
    Color bg = view.backgroundColor();
    // The fill is left out for the root the clear already painted, for the dimmer whose black
    // becomes shading, and for ancestors of the cover.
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
        // An empty intersection with the inherited clip returns before content, subviews, overlay
        // and border.
        if (x1 <= x0 || y1 <= y0) return;
        child.hasClip = true;
        child.clipX = x0;
        child.clipY = y0;
        child.clipW = x1 - x0;
        child.clipH = y1 - y0;
    }
    // Own content scrolls with the bounds origin, as the subviews do.
    const double contentX = px - bo.x * m_scale, contentY = py - bo.y * m_scale;
    m_painter.setOrigin(contentX, contentY);
    applyClip(child);
    if (!covered) view.drawContent(m_painter);
    child.originX = contentX;
    child.originY = contentY;
    for (size_t i = 0; i < view.subviews().size(); ++i) {
        ui::ViewPtr sub = view.subviews()[i];
        drawView(*sub, child);
    }
    // Subviews may leave a narrower clip applied, so this view's clip is restored before its
    // overlay.
    applyClip(child);
    // Subviews changed the shared painter's opacity and origin, so both are set again.
    m_painter.setOpacity(ctx.alpha);
    m_painter.setOrigin(contentX, contentY);
    view.drawOverlay(m_painter);
    if (view.borderWidth() > 0) {
        // The border uses the parent's clip and the unscrolled origin, so it sits on the frame
        // edge over everything inside.
        applyClip(ctx);
        m_painter.setOpacity(ctx.alpha);
        m_painter.setOrigin(px, py);
        m_painter.strokeRoundedRect(local, view.cornerRadius(), view.borderWidth(), view.borderColor());
    }
}

ImagePtr renderViewToImage(ui::View& view, double scale, std::shared_ptr<Image> into) {
    // Null when SDL video cannot start or the offscreen target is invalid.
    if (!ensureSdlVideo()) return nullptr;
    view.layoutIfNeeded();
    Size size = view.frame().size;
    // The pixel size rounds up: 100.5 pt at scale 2 gives 201.
    int w = int(std::ceil(size.width * scale)), h = int(std::ceil(size.height * scale));
    OffscreenTarget target(w, h, std::move(into));
    if (!target.valid()) return nullptr;
    {
        // The target starts transparent. The renderer and its textures go before the target.
        ViewRenderer renderer(target.renderer());
        // With clear off no plan applies, and the root's own background is painted over the
        // transparent start.
        renderer.render(view, scale, false);
    }
    return target.takePixels(scale);
}

}  // namespace platform::graphics
