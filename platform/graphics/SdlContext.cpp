/*
 * Brings SDL up once for drawing, and reads what a renderer shows into RGBA images to return or
 * save as PNG. OffscreenTarget points an SDL surface at an Image's pixel buffer and puts a
 * software renderer on it, so drawing lands in that Image. readPixels copies the pixels out;
 * takePixels tears the renderer and surface down and hands the buffer itself over.
 */
#include "platform/graphics/SdlContext.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "platform/foundation/Log.h"
#include "platform/graphics/ImageCodec.h"

namespace platform::graphics {

bool ensureSdlVideo() {
    // The outcome of the first call, success or failure, is returned by every later call without
    // trying again.
    static int state = 0;  // 0 untried, 1 up, -1 failed
    if (state != 0) return state > 0;
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The software renderer draws straight into the window's own framebuffer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log::error(format("graphics: cannot start SDL video: %s", SDL_GetError()));
        state = -1;
        return false;
    }
    // A failure to start fonts is only logged; video still counts as up.
    if (!TTF_WasInit() && TTF_Init() != 0) Log::error(format("graphics: cannot start fonts: %s", TTF_GetError()));
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    state = 1;
    return true;
}

ImagePtr readRendererPixels(SDL_Renderer* renderer) {
    if (!renderer) return nullptr;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
    auto image = std::make_shared<Image>();
    image->width = w;
    image->height = h;
    // Rows are packed at w*4 bytes, matching the pitch passed below: an 800x600 output takes
    // 1,920,000 bytes.
    image->rgba.resize(size_t(w) * h * 4);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image->rgba.data(), w * 4) != 0) {
        Log::error(format("graphics: cannot read pixels: %s", SDL_GetError()));
        return nullptr;
    }
    return image;
}

bool saveScreenshot(SDL_Renderer* renderer, const std::filesystem::path& path) {
    ImagePtr image = readRendererPixels(renderer);
    return image && graphics::savePng(*image, path);
}

OffscreenTarget::OffscreenTarget(int width, int height, std::shared_ptr<Image> pixels)
    : m_width(width), m_height(height), m_pixels(std::move(pixels)) {
    // A non-positive size leaves no surface or renderer, so valid() is false.
    if (width <= 0 || height <= 0) return;
    // The surface draws straight into an image's memory: a large target is not copied to be read.
    if (!m_pixels) m_pixels = std::make_shared<Image>();
    m_pixels->width = width;
    m_pixels->height = height;
    m_pixels->scale = 1;
    // The surface borrows this buffer, so the buffer must not be resized while the surface lives;
    // it starts all zero, transparent black.
    m_pixels->rgba.assign(size_t(width) * height * 4, 0);
    m_surface.reset(SDL_CreateRGBSurfaceWithFormatFrom(m_pixels->rgba.data(), width, height, 32, width * 4,
                                                       SDL_PIXELFORMAT_RGBA32));
    if (!m_surface) return;
    m_renderer.reset(SDL_CreateSoftwareRenderer(m_surface.get()));
    if (m_renderer) SDL_SetRenderDrawBlendMode(m_renderer.get(), SDL_BLENDMODE_BLEND);
}

// Members are destroyed in reverse order of declaration, so the renderer goes before the surface
// it draws into.
OffscreenTarget::~OffscreenTarget() = default;

ImagePtr OffscreenTarget::readPixels() {
    return readRendererPixels(m_renderer.get());
}

ImagePtr OffscreenTarget::takePixels(double scale) {
    if (!m_renderer || !m_pixels) return nullptr;
    // Flushed first so that batched draws reach the pixels before the renderer is destroyed.
    // Moving m_pixels leaves it null, so a second call returns nullptr.
    SDL_RenderFlush(m_renderer.get());
    m_renderer.reset();
    m_surface.reset();
    m_pixels->scale = scale;
    return std::move(m_pixels);
}

bool OffscreenTarget::savePng(const std::filesystem::path& path) {
    ImagePtr image = readPixels();
    return image && graphics::savePng(*image, path);
}

}  // namespace platform::graphics
