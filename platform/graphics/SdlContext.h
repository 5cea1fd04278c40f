#pragma once
// Starting SDL for drawing, and render targets that need no window (tests, screenshots).
#include <filesystem>
#include <memory>

#include "platform/graphics/Image.h"
#include "platform/graphics/SdlHandles.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace platform::graphics {

// Initialises SDL video and events, the font and image libraries, once; false when SDL
// cannot start (no display and no offscreen driver). Main thread only.
bool ensureSdlVideo();

// The current pixels of a renderer's output as an RGBA image (nullptr on failure).
ImagePtr readRendererPixels(SDL_Renderer* renderer);
// Saves what a window's renderer shows to a PNG file.
bool saveScreenshot(SDL_Renderer* renderer, const std::filesystem::path& path);

// A software renderer drawing into memory, the size given in pixels.
class OffscreenTarget {
public:
    // Draws into `pixels`' memory when given (a caller that draws often keeps one image, and
    // a large target's memory is not fetched anew each time), else into a new image.
    OffscreenTarget(int width, int height, std::shared_ptr<Image> pixels = nullptr);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool valid() const { return m_renderer != nullptr; }
    SDL_Renderer* renderer() { return m_renderer.get(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    ImagePtr readPixels();
    bool savePng(const std::filesystem::path& path);
    // Hands over what was drawn, at `scale` pixels per point, without a copy; the target is
    // spent (not valid()) afterwards.
    ImagePtr takePixels(double scale);

private:
    int m_width;
    int m_height;
    std::shared_ptr<Image> m_pixels;  // what the surface draws into
    UniqueSurface m_surface;
    UniqueRenderer m_renderer;  // goes before its surface
};

}  // namespace platform::graphics
