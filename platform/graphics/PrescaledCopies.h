#pragma once
// Large upright opaque pictures shown at another size or darker (the background tiles under a
// zoomed camera or a panel's black) scaled and coloured once into a texture of the shown size,
// which is then copied pixel for pixel. A few are kept, the least lately used going first:
// tiles of one zoom step differ by a pixel at most, the step before may still be on screen,
// and the tiles may show darkened too.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/SdlHandles.h"

namespace platform::graphics {

class PrescaledCopies {
public:
    static constexpr size_t kKept = 8;

    explicit PrescaledCopies(SDL_Renderer* renderer) : m_renderer(renderer) {}

    // `source` (the texture of `image`) drawn at width × height with its colour multiplied by
    // (r, g, b), made on first use in the pixel format of the current target; nullptr when SDL
    // cannot make one.
    SDL_Texture* get(const ImagePtr& image, SDL_Texture* source, int width, int height, uint8_t r, uint8_t g,
                     uint8_t b);
    // Counts frames, for what was used lately.
    void startFrame() { ++m_frame; }
    void clear() { m_copies.clear(); }
    size_t size() const { return m_copies.size(); }

private:
    struct Copy {
        std::weak_ptr<const Image> image;
        int width = 0, height = 0;
        uint8_t r = 255, g = 255, b = 255;
        UniqueTexture texture;
        uint64_t lastUse = 0;
    };
    SDL_Renderer* m_renderer;
    std::vector<Copy> m_copies;
    uint64_t m_frame = 0;
};

}  // namespace platform::graphics
