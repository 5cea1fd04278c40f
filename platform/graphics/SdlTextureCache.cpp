/*
 * Turns images into textures for one renderer through two maps: plain uploads keyed by image
 * address, and, with the software renderer only, copies scaled, turned or tinted once, keyed by
 * address, size, turn and packed tint. Each entry holds a weak_ptr to its image, so a hit counts
 * only when locking it gives the caller's pointer. Dead entries go on a mismatch or in
 * purgeUnused, which both lookups run every kPurgeEvery uploads. Scaled copies are bounded in
 * bytes and count, the least recently used going first.
 */
#include "platform/graphics/SdlTextureCache.h"

#include <SDL.h>

#include <algorithm>

namespace platform::graphics {

namespace {
// Uploads between automatic purges, so a long session of changing texts does not pile up textures.
constexpr uint64_t kPurgeEvery = 256;
// Scaled textures kept at most: a screenful of sprites at a few zoom steps, and the controls.
constexpr size_t kScaledBytes = size_t(16) << 20;
constexpr size_t kScaledCount = 512;

// Rejects a buffer that is not exactly width*height*4 bytes (a 2x3 image needs 24), so an upload
// never reads past rgba.
bool holdsPixels(const ImagePtr& image) {
    return image && image->width > 0 && image->height > 0 &&
           image->rgba.size() == size_t(image->width) * image->height * 4;
}
}  // namespace

SdlTextureCache::SdlTextureCache(SDL_Renderer* renderer) : m_renderer(renderer) {
    SDL_RendererInfo info{};
    // A null renderer or a failed query counts as not software, so the sized lookup then always
    // falls back to the plain texture.
    m_software = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

SdlTextureCache::~SdlTextureCache() = default;

SDL_Texture* SdlTextureCache::textureFor(const ImagePtr& image) {
    if (!holdsPixels(image)) return nullptr;
    auto it = m_entries.find(image.get());
    if (it != m_entries.end()) {
        // The address may belong to a newer image once the old one died.
        if (!it->second.image.expired() && it->second.image.lock() == image) return it->second.texture.get();
        // The entry is stale; erasing it destroys its texture before a new one is uploaded for
        // this address.
        m_entries.erase(it);
    }
    // The counter is shared with the sized lookup, so every 256th upload of either kind purges
    // both maps first.
    if (++m_uploadsSincePurge >= kPurgeEvery) {
        m_uploadsSincePurge = 0;
        purgeUnused();
    }
    UniqueTexture texture{
        SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image->width, image->height)};
    if (!texture) return nullptr;
    SDL_UpdateTexture(texture.get(), nullptr, image->rgba.data(), image->width * 4);
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    SDL_Texture* made = texture.get();
    m_entries[image.get()] = Entry{image, std::move(texture)};
    return made;
}

SDL_Texture* SdlTextureCache::textureFor(const ImagePtr& image, int width, int height, bool turned, Tint tint,
                                         bool* tinted) {
    if (tinted) *tinted = false;
    // The plain texture is returned, with tinted left false, when the renderer is not software,
    // the size is empty, an upright copy would change nothing, or one copy would exceed a quarter
    // of kScaledBytes (1024x1024 fits, 1025x1024 does not).
    if (!m_software || !holdsPixels(image) || width <= 0 || height <= 0 ||
        (width == image->width && height == image->height && tint.none() && !turned) ||
        size_t(width) * height * 4 > kScaledBytes / 4)
        return textureFor(image);
    // The tint is packed into 24 bits, so (255,128,0) becomes 0xFF8000; each tint of an image at a
    // given size is its own entry.
    const ScaledKey key{image.get(), width, height, turned, uint32_t(tint.r) << 16 | uint32_t(tint.g) << 8 | tint.b};
    auto it = m_scaled.find(key);
    if (it != m_scaled.end()) {
        if (!it->second.image.expired() && it->second.image.lock() == image) {
            // Stamped with a rising counter, which dropOldestScaled compares.
            it->second.lastUse = ++m_uses;
            if (tinted) *tinted = !tint.none();
            return it->second.texture.get();
        }
        // Bytes are subtracted before the erase so that m_scaledBytes stays the sum over m_scaled.
        m_scaledBytes -= it->second.bytes;
        m_scaled.erase(it);
    }
    if (++m_uploadsSincePurge >= kPurgeEvery) {
        m_uploadsSincePurge = 0;
        purgeUnused();
    }
    UniqueTexture texture = makeScaled(*image, width, height, turned, tint);
    if (!texture) return textureFor(image);
    const size_t bytes = size_t(width) * height * 4;
    // Evicts the least recently used copies until both limits leave room: at 512 entries one goes
    // before the new one is added.
    while (!m_scaled.empty() && (m_scaledBytes + bytes > kScaledBytes || m_scaled.size() >= kScaledCount))
        dropOldestScaled();
    SDL_Texture* made = texture.get();
    m_scaled[key] = Scaled{image, std::move(texture), ++m_uses, bytes};
    m_scaledBytes += bytes;
    if (tinted) *tinted = !tint.none();
    return made;
}

UniqueTexture SdlTextureCache::makeScaled(const Image& image, int width, int height, bool turned, Tint tint) {
    // Wraps the image's bytes without copying them; this surface is freed on return, after the
    // texture has taken its own copy.
    UniqueSurface source{SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()), image.width,
                                                            image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32)};
    if (!source) return nullptr;
    // Upright: the same smooth scaling, in the same pixel format, as the software renderer's
    // scaled copy. Turned: as its turned copy of a picture sampled at the nearest texel, scaled
    // that way into the pixel layout it turns pictures in (and then turned without a new scaling).
    const Uint32 format = turned ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32;
    UniqueSurface scaled{SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format)};
    if (!scaled) return nullptr;
    if (turned) {
        // With no blending, the blit writes the source pixels, alpha included, instead of mixing
        // them with the destination.
        SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
        SDL_Rect all{0, 0, width, height};
        if (SDL_BlitScaled(source.get(), nullptr, scaled.get(), &all) != 0) return nullptr;
    } else if (SDL_SoftStretchLinear(source.get(), nullptr, scaled.get(), nullptr) != 0) {
        return nullptr;
    }
    if (!tint.none()) {
        // As a colour-modulated copy multiplies (channel × tint / 255); ARGB8888 keeps its
        // bytes as blue, green, red, alpha.
        const uint8_t mul[3] = {turned ? tint.b : tint.r, tint.g, turned ? tint.r : tint.b};
        // Only the three colour bytes change and alpha stays: 200 × 128 / 255 gives 100. Rows
        // advance by the surface's pitch.
        for (int y = 0; y < height; ++y) {
            uint8_t* row = static_cast<uint8_t*>(scaled->pixels) + size_t(y) * scaled->pitch;
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k) row[x * 4 + k] = uint8_t(row[x * 4 + k] * mul[k] / 255);
        }
    }
    UniqueTexture texture{SDL_CreateTexture(m_renderer, format, SDL_TEXTUREACCESS_STATIC, width, height)};
    if (texture) {
        SDL_UpdateTexture(texture.get(), nullptr, scaled->pixels, scaled->pitch);
        SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture.get(), turned ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    }
    return texture;
}

// A linear scan over at most kScaledCount entries; callers call it only while m_scaled is
// non-empty.
void SdlTextureCache::dropOldestScaled() {
    auto oldest = std::min_element(m_scaled.begin(), m_scaled.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    m_scaledBytes -= oldest->second.bytes;
    m_scaled.erase(oldest);
}

void SdlTextureCache::dropScaled() {
    m_scaled.clear();
    m_scaledBytes = 0;
}

// Only the textures of dead images go here; live images keep theirs however long they go unused.
void SdlTextureCache::purgeUnused() {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.image.expired()) {
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_scaled.begin(); it != m_scaled.end();) {
        if (it->second.image.expired()) {
            m_scaledBytes -= it->second.bytes;
            it = m_scaled.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform::graphics
