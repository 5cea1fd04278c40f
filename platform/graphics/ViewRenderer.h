#pragma once
// Draws a view tree with an SDL renderer (a window's, or a software one in memory). Views
// draw through SdlViewPainter; a view that hosts other drawing (the game's sprite scene) can
// cast the painter to SdlViewPainter to reach the SDL renderer and its pixel rectangle.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/SdlTextureCache.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewPainter.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_Color;

namespace platform::graphics {

class ViewRenderer;

// A float rectangle in target pixels.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
};

class SdlViewPainter : public ui::ViewPainter {
public:
    double scale() const override { return m_scale; }
    void fillRect(Rect rect, Color color) override;
    void fillRoundedRect(Rect rect, double radius, Color color) override;
    void strokeRoundedRect(Rect rect, double radius, double width, Color color) override;
    void drawLine(Point a, Point b, double width, Color color) override;
    void drawImage(const ImagePtr& image, Rect destination, const ui::ImageDrawOptions& options = {}) override;

    SDL_Renderer* renderer() const { return m_renderer; }
    SdlTextureCache& textures() const { return *m_textures; }
    // A rectangle of the view being drawn, in target pixels.
    PixelRect toPixels(Rect rect) const;
    // The opacity everything drawn now is multiplied by.
    double opacity() const { return m_alpha; }
    // What every colour drawn now is multiplied by (1: as it is): a translucent black laid over
    // the whole canvas later in the frame is drawn as darker colours beneath it instead.
    double shade() const { return m_shade; }

private:
    friend class ViewRenderer;
    SDL_Color sdlColor(Color color) const;
    SDL_Renderer* m_renderer = nullptr;
    SdlTextureCache* m_textures = nullptr;
    ViewRenderer* m_owner = nullptr;
    double m_scale = 1;
    double m_originX = 0, m_originY = 0;  // pixel position of the view's local (0, 0)
    double m_alpha = 1;
    double m_shade = 1;
};

class ViewRenderer {
public:
    explicit ViewRenderer(SDL_Renderer* renderer);
    ~ViewRenderer();
    ViewRenderer(const ViewRenderer&) = delete;
    ViewRenderer& operator=(const ViewRenderer&) = delete;

    // Lays out and draws `root` at the target's top-left, `scale` pixels per point. With
    // `clear` the target is first filled with the root's background (black if clear). With an
    // offset the root is drawn that many pixels in, clipped to its own frame, and the rest of
    // a cleared target is black (the bars around a canvas of another shape than the window).
    void render(ui::View& root, double scale, bool clear = true, Point offsetPx = {});
    SdlTextureCache& textures() { return m_textures; }

    // An image clipped to a rounded rectangle (cached; used for avatars and rounded buttons).
    ImagePtr roundedImage(const ImagePtr& image, int dstW, int dstH, int clipX, int clipY, int clipW, int clipH,
                          double radiusPx);

    // How many times a cached subtree (View::setCachesDrawing) was drawn anew, since the start.
    uint64_t cachedRedraws() const { return m_cachedRedraws; }
    // What the renderer keeps for drawing at one scale: kept subtree pictures, layers, rounded
    // images and scaled textures. All of it is let go when the scale changes.
    struct Kept {
        size_t pictures = 0, layers = 0, rounded = 0, scaledTextures = 0;
        size_t bytes = 0;  // of the pictures and layers
    };
    Kept kept() const;
    // How many views the last frame drew as darker colours for a translucent black over them,
    // instead of blending it over the canvas.
    size_t shadedBy() const { return m_dimmers.size(); }

private:
    struct Context {
        double originX = 0, originY = 0;  // pixel position of the parent's content (0, 0)
        double alpha = 1;
        bool hasClip = false;
        float clipX = 0, clipY = 0, clipW = 0, clipH = 0;
    };
    void drawView(ui::View& view, const Context& ctx);
    void drawViewBody(ui::View& view, const Context& ctx, double px, double py, double pw, double ph);
    void applyClip(const Context& ctx);
    // The last view in drawing order that paints the whole canvas opaquely, on a path of
    // unfaded, unscaled views that hold the canvas whole; nullptr when none.
    const ui::View* findCover(const ui::View& view, double originX, double originY, const SDL_Rect& canvas) const;
    // The views after the cover, in drawing order, whose background is a translucent black over
    // the whole canvas on such a path, each with what it leaves of the colours beneath (1 − alpha).
    void findDimmers(const ui::View& view, double originX, double originY, const SDL_Rect& canvas, bool& pastCover,
                     std::vector<std::pair<const ui::View*, double>>& out) const;
    // Lets go of everything drawn for the previous scale.
    void releaseScaledPictures();
    SDL_Texture* layerTexture(int w, int h);
    // Draws a subtree that caches its drawing from its picture, made anew when its key changed.
    // False when it cannot be cached now (it is then drawn as usual).
    bool drawCached(ui::View& view, const Context& ctx);
    // Appends the subtree's key and widens `box` (target pixels) by what it covers; false when
    // some view in it cannot be described or moves by itself.
    bool describeTree(const ui::View& view, double originX, double originY, std::string& key, float box[4]) const;
    struct CachedDrawing;

    SDL_Renderer* m_renderer;
    SdlTextureCache m_textures;
    SdlViewPainter m_painter;
    double m_scale = 1;
    std::vector<SDL_Texture*> m_targetStack;
    std::map<std::pair<int, int>, std::vector<SDL_Texture*>> m_layerPool;
    std::map<std::pair<int, int>, size_t> m_layerUse;
    std::map<std::pair<int, int>, uint64_t> m_layerLastUse;  // frame
    struct RoundedKey {
        const Image* image;
        int dstW, dstH, clipX, clipY, clipW, clipH, radius;
        bool operator<(const RoundedKey& o) const;
    };
    struct RoundedEntry {
        std::weak_ptr<const Image> source;
        ImagePtr result;
        uint64_t lastUse = 0;
    };
    std::map<RoundedKey, RoundedEntry> m_rounded;
    uint64_t m_frame = 0;
    const ui::View* m_skipBackground = nullptr;
    // While drawing what comes before this view, nothing is painted: it covers all of it.
    const ui::View* m_cover = nullptr;
    bool m_beforeCover = false;
    std::map<const ui::View*, std::unique_ptr<CachedDrawing>> m_cached;
    bool m_caching = true;  // false in a renderer that draws a cached picture
    std::string m_key;      // scratch
    uint64_t m_cachedRedraws = 0;
    // The translucent blacks of this frame still to come, and what they leave of the colours
    // drawn now (their product); the current one's own fill is left out.
    std::vector<std::pair<const ui::View*, double>> m_dimmers;
    size_t m_nextDimmer = 0;
    double m_shade = 1;
    const ui::View* m_skipDimmerFill = nullptr;
    double m_lastScale = 0;
    uint64_t m_trimAtFrame = 0;  // memory given back to the system at this frame (0: none due)
};

// Draws a view tree into an image of `scale` pixels per point (the view's own frame size):
// into `into` when given (its memory is reused; the result is that image), else a new one.
ImagePtr renderViewToImage(ui::View& view, double scale, std::shared_ptr<Image> into = nullptr);

}  // namespace platform::graphics
