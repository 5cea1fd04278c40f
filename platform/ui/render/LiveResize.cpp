#include "platform/ui/render/LiveResize.h"

#include <SDL.h>

#include <cmath>

#include "platform/ui/View.h"
#include "platform/ui/render/ViewRenderer.h"

namespace platform::graphics {

void LiveResize::sized(double scale, double now) {
    // The first scale, and a change after a still while, are drawn at their own; one of a
    // quick run holds the scale drawn.
    const SizeChanges::Change change = m_sizes.see(scale, now);
    if (change == SizeChanges::Change::First || change == SizeChanges::Change::Alone) m_drawn = scale;
}

LiveResize::Frame LiveResize::frame(double scale, double now) {
    sized(scale, now);
    if (m_drawn != scale && m_sizes.settled(now)) m_drawn = scale;
    return {m_drawn, m_drawn != scale};
}

double LiveResize::secondsToSettle(double now) const {
    return holding() ? m_sizes.secondsToSettle(now) : -1;
}

void LiveResize::render(ViewRenderer& renderer, SDL_Renderer* sdl, ui::View& root, Frame frame, Rect areaPx) {
    const Point origin = areaPx.origin;
    if (!frame.held) {
        if (m_frame) {
            m_frame.reset();  // the resize has settled
            m_frameW = m_frameH = 0;
        }
        renderer.render(root, frame.scale, true, origin);
        return;
    }
    const Size canvas = root.presentationFrame().size;
    const int w = int(std::ceil(canvas.width * frame.scale)), h = int(std::ceil(canvas.height * frame.scale));
    if (!m_frame || w != m_frameW || h != m_frameH) {
        m_frame.reset(SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
        m_frameW = w;
        m_frameH = h;
        if (!m_frame) {
            renderer.render(root, frame.scale, true, origin);  // unstretched, but drawn
            return;
        }
        SDL_SetTextureBlendMode(m_frame.get(), SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(m_frame.get(), SDL_ScaleModeNearest);
    }
    renderer.render(root, frame.scale, true, {}, m_frame.get());
    SDL_SetRenderTarget(sdl, nullptr);
    SDL_RenderSetClipRect(sdl, nullptr);
    // The canvas, stretched, and the bars around it black: each pixel of the window's buffer
    // written once (a buffer made anew for a new size costs a page fault at each first touch).
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(sdl, &outW, &outH);
    const int x0 = int(std::lround(origin.x)), y0 = int(std::lround(origin.y));
    const int x1 = int(std::lround(origin.x + areaPx.size.width));
    const int y1 = int(std::lround(origin.y + areaPx.size.height));
    const SDL_Rect to{x0, y0, x1 - x0, y1 - y0};
    const SDL_Rect bars[] = {
        {0, 0, outW, y0}, {0, y1, outW, outH - y1}, {0, y0, x0, y1 - y0}, {x1, y0, outW - x1, y1 - y0}};
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(sdl, &bar);
    SDL_RenderCopy(sdl, m_frame.get(), nullptr, &to);
}

}  // namespace platform::graphics
