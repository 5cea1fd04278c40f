/*
 * Draws the presented scene only when the painter is an SdlViewPainter with a renderer. The
 * SpriteRenderer is made on the first draw and made anew whenever the SDL target changes. It draws
 * into the view's pixel rectangle, with edges rounded to whole pixels, and the painter's shade.
 */
#include "platform/ui/render/SpriteRendererView.h"

#include <cmath>

#include "platform/ui/render/SdlViewPainter.h"

namespace platform::graphics {

SpriteRendererView::SpriteRendererView(Rect frame) : View(frame) {}
SpriteRendererView::~SpriteRendererView() = default;

void SpriteRendererView::drawContent(ui::ViewPainter& painter) {
    auto* sdl = dynamic_cast<SdlViewPainter*>(&painter);
    if (!m_scene || !sdl || !sdl->renderer()) return;
    if (!m_renderer || m_target != sdl->renderer()) {
        m_target = sdl->renderer();
        m_renderer = std::make_unique<SpriteRenderer>(m_target);
    }
    const PixelRect r = sdl->toPixels(Rect{{0, 0}, frame().size});
    const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
    const int x1 = static_cast<int>(std::lround(r.x + r.w)), y1 = static_cast<int>(std::lround(r.y + r.h));
    // A view whose rounded edges meet or cross draws nothing.
    if (x1 <= x0 || y1 <= y0) return;
    m_renderer->render(*m_scene, SpriteRenderer::Viewport{x0, y0, x1 - x0, y1 - y0}, sdl->shade());
}

}  // namespace platform::graphics
