#pragma once
// The painter views draw through when a ViewRenderer draws them with SDL. A view that hosts
// other drawing (the game's sprite scene) can cast the painter to SdlViewPainter to reach the
// SDL renderer and its pixel rectangle.
#include "platform/graphics/SdlTextureCache.h"
#include "platform/ui/ViewPainter.h"

struct SDL_Renderer;
struct SDL_Color;

namespace platform::graphics {

class RoundedImageCache;

// A float rectangle in target pixels.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
};

class SdlViewPainter : public ui::ViewPainter {
public:
    SdlViewPainter(SDL_Renderer* renderer, SdlTextureCache& textures, RoundedImageCache& rounded)
        : m_renderer(renderer), m_textures(&textures), m_rounded(&rounded) {}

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

    // Where and how the view being drawn is drawn (set by the renderer's walk).
    void setScale(double scale) { m_scale = scale; }
    // The pixel position of the view's local (0, 0).
    void setOrigin(double x, double y) { m_originX = x, m_originY = y; }
    void setOpacity(double alpha) { m_alpha = alpha; }
    void setShade(double shade) { m_shade = shade; }

private:
    SDL_Color sdlColor(Color color) const;
    SDL_Renderer* m_renderer;
    SdlTextureCache* m_textures;
    RoundedImageCache* m_rounded;
    double m_scale = 1;
    double m_originX = 0, m_originY = 0;
    double m_alpha = 1;
    double m_shade = 1;
};

}  // namespace platform::graphics
