#pragma once
// Owners of SDL objects kept beyond one call: each is destroyed with its owner, and nowhere
// else. (An SDL texture must go before the renderer that made it: keep the owner of a
// texture where the renderer outlives it, and a renderer's where its window does.)
#include <memory>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace platform::graphics {

struct SdlTextureDeleter {
    void operator()(SDL_Texture* texture) const;
};
struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* surface) const;
};
struct SdlRendererDeleter {
    void operator()(SDL_Renderer* renderer) const;
};

struct SdlWindowDeleter {
    void operator()(SDL_Window* window) const;
};

using UniqueTexture = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;
using UniqueSurface = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;
using UniqueRenderer = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using UniqueWindow = std::unique_ptr<SDL_Window, SdlWindowDeleter>;

}  // namespace platform::graphics
