#pragma once
// GPU copies of images for one SDL renderer: each image is uploaded once and its texture
// kept while the image lives. Main thread only (SDL renderers are single-threaded).
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "platform/graphics/Image.h"
#include "platform/graphics/SdlHandles.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform::graphics {

// A colour multiplied into a picture's pixels once, where the software renderer would multiply
// every pixel of the picture again at each copy.
struct TextureTint {
    uint8_t r = 255, g = 255, b = 255;
    bool none() const { return r == 255 && g == 255 && b == 255; }
};

class SdlTextureCache {
public:
    explicit SdlTextureCache(SDL_Renderer* renderer);
    ~SdlTextureCache();
    SdlTextureCache(const SdlTextureCache&) = delete;
    SdlTextureCache& operator=(const SdlTextureCache&) = delete;

    using Tint = TextureTint;

    // The texture of `image` (uploaded on first use); nullptr for an empty image or on failure.
    SDL_Texture* textureFor(const ImagePtr& image);
    // With SDL's software renderer: the texture of `image` scaled once to `width` x `height`
    // pixels, smoothly, as a scaled copy of textureFor(image) would show it; drawn at that size it
    // is copied pixel for pixel. (The software renderer scales a copy anew each time, through a
    // temporary picture of the shown size.) For a turned copy (SDL_RenderCopyEx) it is scaled as
    // that renderer scales a picture sampled at the nearest texel before turning it, in the pixel
    // layout it turns pictures in, and samples the nearest texel itself: turned as it is, it shows
    // what a turned copy of textureFor(image) shows with SDL_ScaleModeNearest. Kept while the
    // image lives, as long as the size was among the latest shown. With a tint, its colour is
    // multiplied in too (at the image's own size as well), so the copy needs no colour change.
    // With any other renderer, or when an upright picture's size is its own and there is no
    // tint: textureFor(image).
    // `tinted`, when given, tells whether the tint is in the texture.
    SDL_Texture* textureFor(const ImagePtr& image, int width, int height, bool turned = false, Tint tint = {},
                            bool* tinted = nullptr);
    // Destroys the textures whose images are gone.
    void purgeUnused();
    // Destroys every scaled texture (made for a scale no longer shown).
    void dropScaled();
    size_t size() const { return m_entries.size(); }
    // How many scaled textures are kept.
    size_t scaledCount() const { return m_scaled.size(); }

private:
    struct Entry {
        std::weak_ptr<const Image> image;
        UniqueTexture texture;
    };
    struct Scaled {
        std::weak_ptr<const Image> image;
        UniqueTexture texture;
        uint64_t lastUse = 0;
        size_t bytes = 0;
    };
    using ScaledKey = std::tuple<const Image*, int, int, bool, uint32_t>;
    UniqueTexture makeScaled(const Image& image, int width, int height, bool turned, Tint tint);
    void dropOldestScaled();

    SDL_Renderer* m_renderer;
    bool m_software = false;
    std::unordered_map<const Image*, Entry> m_entries;
    std::map<ScaledKey, Scaled> m_scaled;
    size_t m_scaledBytes = 0;
    uint64_t m_uses = 0;
    uint64_t m_uploadsSincePurge = 0;
};

}  // namespace platform::graphics
