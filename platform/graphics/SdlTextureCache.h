#pragma once
// GPU copies of images for one SDL renderer: each image is uploaded once and its texture
// kept while the image lives. Main thread only (SDL renderers are single-threaded).
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/graphics/Image.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform::graphics {

class SdlTextureCache {
public:
    explicit SdlTextureCache(SDL_Renderer* renderer);
    ~SdlTextureCache();
    SdlTextureCache(const SdlTextureCache&) = delete;
    SdlTextureCache& operator=(const SdlTextureCache&) = delete;

    // The texture of `image` (uploaded on first use); nullptr for an empty image or on failure.
    SDL_Texture* textureFor(const ImagePtr& image);
    // Destroys the textures whose images are gone.
    void purgeUnused();
    size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        std::weak_ptr<const Image> image;
        SDL_Texture* texture = nullptr;
    };
    SDL_Renderer* m_renderer;
    std::unordered_map<const Image*, Entry> m_entries;
    uint64_t m_uploadsSincePurge = 0;
};

}  // namespace platform::graphics
