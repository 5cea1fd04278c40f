/*
 * Keeps at most kKept prescaled copies. A lookup is a linear search over size, colour and the
 * image still alive behind each copy's weak pointer, and each hit or new copy stamps lastUse with
 * the frame count kept by startFrame.
 */
#include "platform/graphics/PrescaledCopies.h"

#include <SDL.h>

#include <algorithm>

namespace platform::graphics {

SDL_Texture* PrescaledCopies::get(const ImagePtr& image, SDL_Texture* source, int width, int height, uint8_t r,
                                  uint8_t g, uint8_t b) {
    for (auto& c : m_copies) {
        // A copy whose image has gone locks to null, so it never matches a live image and only
        // waits to be evicted.
        if (c.width == width && c.height == height && c.r == r && c.g == g && c.b == b && c.image.lock() == image) {
            c.lastUse = m_frame;
            return c.texture.get();
        }
    }
    // The least lately used copy goes before the new one is made, so one is dropped even when
    // making the new one fails.
    if (m_copies.size() >= kKept)
        m_copies.erase(std::min_element(m_copies.begin(), m_copies.end(),
                                        [](const auto& x, const auto& y) { return x.lastUse < y.lastUse; }));
    // In the pixel format of the target it is copied onto, so that the copy needs no conversion.
    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    Uint32 format = SDL_PIXELFORMAT_RGBA32;  // what OffscreenTarget draws into
    if (previous) {
        SDL_QueryTexture(previous, &format, nullptr, nullptr, nullptr);
    } else if (SDL_Window* window = SDL_RenderGetWindow(m_renderer)) {
        format = SDL_GetWindowPixelFormat(window);
    }
    UniqueTexture copy{SDL_CreateTexture(m_renderer, format, SDL_TEXTUREACCESS_TARGET, width, height)};
    if (!copy)
        copy.reset(SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height));
    if (!copy) return nullptr;
    SDL_SetRenderTarget(m_renderer, copy.get());
    // No blending: the scaled source's pixels, alpha included, replace the new texture's,
    // multiplied by (r, g, b). These settings stay on `source` after the call.
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, r, g, b);
    SDL_SetTextureAlphaMod(source, 255);
    SDL_RenderCopy(m_renderer, source, nullptr, nullptr);
    SDL_SetRenderTarget(m_renderer, previous);
    SDL_Texture* made = copy.get();
    m_copies.push_back(Copy{image, width, height, r, g, b, std::move(copy), m_frame});
    return made;
}

}  // namespace platform::graphics
