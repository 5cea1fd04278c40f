#pragma once
// Drawing a window through a live resize. Each new size of a drag would be drawn at a scale of
// its own, and every picture kept for one exact scale (texts, kept subtree pictures, layers,
// rounded images, a scene's prescaled sprites) built anew for it, frame after frame. Instead,
// while the size keeps changing, frames are drawn at the scale the resize began with, from the
// pictures already made and the layout they were made for, into a frame of that scale which
// SDL stretches over the canvas's new area of the window. A
// single change (the window maximised) is drawn at its own scale at once; a resize that has
// settled (SizeChanges, the rule the renderer's DrawingMemory lets go of the old scale's
// pictures by) is drawn at its own scale again, as any frame is.
#include "platform/foundation/Geometry.h"
#include "platform/graphics/ResizeSettling.h"
#include "platform/graphics/SdlHandles.h"

struct SDL_Renderer;

namespace platform::ui {
class View;
}

namespace platform::graphics {

class ViewRenderer;

class LiveResize {
public:
    // The scale a frame is drawn at, and whether that is another than its own (held).
    struct Frame {
        double scale = 1;
        bool held = false;
    };
    // Called with each size the window is measured at (its scale), as it comes, and the time
    // in seconds: a drag's sizes come faster than its frames are drawn.
    void sized(double scale, double now);
    // Called once a frame, before it is laid out and drawn, with the frame's own scale and
    // the time. A held frame keeps the layout it had too (the caller's part).
    Frame frame(double scale, double now);
    // Seconds until a held frame is due at its own scale (0 when due now); negative when
    // nothing is held.
    double secondsToSettle(double now) const;
    // Whether frames are held now (until the size settles).
    bool holding() const { return m_sizes.started() && m_drawn != m_sizes.size(); }

    // Draws `root` over `areaPx` of the renderer's output, the rest black, as
    // ViewRenderer::render does for a frame at its own scale; a held frame is drawn at its
    // scale into a frame of its own and stretched over the area.
    void render(ViewRenderer& renderer, SDL_Renderer* sdl, ui::View& root, Frame frame, Rect areaPx);

private:
    SizeChanges m_sizes;    // the scales measured
    double m_drawn = 0;     // the scale frames are drawn at
    UniqueTexture m_frame;  // what a held frame is drawn into
    int m_frameW = 0, m_frameH = 0;
};

}  // namespace platform::graphics
