#pragma once
// Draws a view tree with an SDL renderer (a window's, or a software one in memory). Views draw
// through SdlViewPainter. Each frame starts from a FramePlan (what an opaque view covers, which
// translucent blacks are drawn as darker colours beneath them); subtrees that ask for it are
// drawn from kept pictures (SubtreePictureCache), faded or scaled ones through layers
// (LayerPool), and what is kept for one scale is let go as DrawingMemory decides.
#include <cstdint>
#include <memory>

#include "platform/graphics/LayerPool.h"
#include "platform/graphics/RoundedImageCache.h"
#include "platform/graphics/SdlTextureCache.h"
#include "platform/ui/View.h"
#include "platform/ui/render/DrawingMemory.h"
#include "platform/ui/render/FramePlan.h"
#include "platform/ui/render/SdlViewPainter.h"
#include "platform/ui/render/SubtreePictureCache.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform::graphics {

class ViewRenderer {
public:
    // Off: subtrees are drawn as they are, never from kept pictures (the renderer that draws
    // those pictures).
    enum class Pictures { On, Off };
    explicit ViewRenderer(SDL_Renderer* renderer, Pictures pictures = Pictures::On);
    ~ViewRenderer();
    ViewRenderer(const ViewRenderer&) = delete;
    ViewRenderer& operator=(const ViewRenderer&) = delete;

    // Lays out and draws `root` at the target's top-left, `scale` pixels per point. With
    // `clear` the target is first filled with the root's background (black if clear). With an
    // offset the root is drawn that many pixels in, clipped to its own frame, and the rest of
    // a cleared target is black (the bars around a canvas of another shape than the window).
    // Draws into the renderer's output, or into `target` (a render target texture) when given.
    void render(ui::View& root, double scale, bool clear = true, Point offsetPx = {}, SDL_Texture* target = nullptr);
    // Draws `view` (laid out) as it is over what the target holds, its parent's content origin
    // at `originPx`: no plan, no clear.
    void drawSubtree(ui::View& view, double scale, Point originPx);
    SdlTextureCache& textures() { return m_textures; }

    // How many times a cached subtree (View::setCachesDrawing) was drawn anew, since the start.
    uint64_t cachedRedraws() const { return m_pictures.redraws(); }
    // What the renderer keeps for drawing at one scale: kept subtree pictures, layers, rounded
    // images and scaled textures.
    struct Kept {
        size_t pictures = 0, layers = 0, rounded = 0, scaledTextures = 0;
        size_t bytes = 0;  // of the pictures and layers
    };
    Kept kept() const;
    // How many translucent blacks over the whole canvas the last frame drew as darker colours
    // beneath them instead of blending them over the canvas.
    size_t dimmerCount() const { return m_plan.dimmerCount(); }

private:
    struct Context {
        double originX = 0, originY = 0;  // pixel position of the parent's content (0, 0)
        double alpha = 1;
        bool hasClip = false;
        float clipX = 0, clipY = 0, clipW = 0, clipH = 0;
    };
    void startFrame(double scale);
    void drawView(ui::View& view, const Context& ctx);
    void drawViewBody(ui::View& view, const Context& ctx, double px, double py, double pw, double ph);
    void drawInLayer(ui::View& view, const Context& ctx, double alpha, double px, double py, double pw, double ph);
    void applyClip(const Context& ctx);
    void setShade(double shade);

    SDL_Renderer* m_renderer;
    const bool m_keepsPictures;
    SdlTextureCache m_textures;
    RoundedImageCache m_rounded;
    LayerPool m_layers;
    SubtreePictureCache m_pictures;
    DrawingMemory m_memory;
    SdlViewPainter m_painter;
    double m_scale = 1;
    FramePlan m_plan;
    // While drawing what comes before the plan's cover, nothing is painted: it covers all of it.
    bool m_beforeCover = false;
    const ui::View* m_skipBackground = nullptr;  // the root's, when the clear painted it
    // What the colours drawn now are multiplied by (the translucent blacks still to come), and
    // the black whose own fill they replace.
    double m_shade = 1;
    const ui::View* m_skipDimmerFill = nullptr;
};

// Draws a view tree into an image of `scale` pixels per point (the view's own frame size):
// into `into` when given (its memory is reused; the result is that image), else a new one.
ImagePtr renderViewToImage(ui::View& view, double scale, std::shared_ptr<Image> into = nullptr);

}  // namespace platform::graphics
