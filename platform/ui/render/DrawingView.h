#pragma once
// A view whose content is drawn by a callback with the SDL painter: how other drawing (the
// game's sprite scene) takes its place in the view tree, beneath the views above it.
#include <functional>

#include "platform/ui/render/SdlViewPainter.h"

namespace platform::graphics {

class DrawingView : public ui::View {
public:
    // `bounds` is the view's own rectangle; painter.toPixels(bounds) gives it in target pixels.
    using DrawFunction = std::function<void(SdlViewPainter& painter, Rect bounds)>;

    explicit DrawingView(Rect frame = {}) : ui::View(frame) {}
    const char* className() const override { return "DrawingView"; }

    void setDrawFunction(DrawFunction draw) { m_draw = std::move(draw); }
    // Drawn every frame: the host keeps redrawing while one of these shows.
    bool isAnimatingContent() const override { return true; }
    void drawContent(ui::ViewPainter& painter) override {
        auto* sdl = dynamic_cast<SdlViewPainter*>(&painter);
        if (m_draw && sdl) m_draw(*sdl, Rect{{0, 0}, frame().size});
    }

private:
    DrawFunction m_draw;
};

}  // namespace platform::graphics
