#include "platform/graphics/SdlTextureCache.h"

#include <SDL.h>

namespace platform::graphics {

namespace {
// Uploads between automatic purges, so a long session of changing texts does not pile up textures.
constexpr uint64_t kPurgeEvery = 256;
}  // namespace

SdlTextureCache::SdlTextureCache(SDL_Renderer* renderer) : m_renderer(renderer) {}

SdlTextureCache::~SdlTextureCache() {
    for (auto& [key, entry] : m_entries)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
}

SDL_Texture* SdlTextureCache::textureFor(const ImagePtr& image) {
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->rgba.size() != size_t(image->width) * image->height * 4)
        return nullptr;
    auto it = m_entries.find(image.get());
    if (it != m_entries.end()) {
        // The address may belong to a newer image once the old one died.
        if (!it->second.image.expired() && it->second.image.lock() == image) return it->second.texture;
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        m_entries.erase(it);
    }
    if (++m_uploadsSincePurge >= kPurgeEvery) {
        m_uploadsSincePurge = 0;
        purgeUnused();
    }
    SDL_Texture* texture =
        SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image->width, image->height);
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture, nullptr, image->rgba.data(), image->width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    m_entries[image.get()] = Entry{image, texture};
    return texture;
}

void SdlTextureCache::purgeUnused() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.image.expired()) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform::graphics
