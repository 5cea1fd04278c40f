/*
 * Deleters for the SDL owner types, each passing its pointer to the matching SDL destroy or free
 * call; unique_ptr calls them only for non-null pointers.
 */
#include "platform/graphics/SdlHandles.h"

#include <SDL.h>

namespace platform::graphics {

void SdlTextureDeleter::operator()(SDL_Texture* texture) const {
    SDL_DestroyTexture(texture);
}

void SdlSurfaceDeleter::operator()(SDL_Surface* surface) const {
    SDL_FreeSurface(surface);
}

void SdlRendererDeleter::operator()(SDL_Renderer* renderer) const {
    SDL_DestroyRenderer(renderer);
}

void SdlWindowDeleter::operator()(SDL_Window* window) const {
    SDL_DestroyWindow(window);
}

}  // namespace platform::graphics
