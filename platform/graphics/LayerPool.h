#pragma once
// Render-target textures for subtrees drawn into a layer of their own (faded, scaled or clipped
// to rounded corners as a whole), reused from frame to frame by size. A size not used for
// kKeepFrames goes; so do the least lately used sizes beyond kMaxBytes (a live resize asks for
// new sizes every frame), never one used in the current frame.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/graphics/SdlHandles.h"

namespace platform::graphics {

class LayerPool {
public:
    static constexpr uint64_t kKeepFrames = 120;
    static constexpr size_t kMaxBytes = size_t(16) << 20;

    explicit LayerPool(SDL_Renderer* renderer, size_t maxBytes = kMaxBytes)
        : m_renderer(renderer), m_maxBytes(maxBytes) {}

    // Starts a frame: every layer is free again, and sizes not used lately go.
    void startFrame();
    // A layer of w × h pixels not yet taken in this frame (its content is whatever it held);
    // nullptr when SDL cannot make one.
    SDL_Texture* take(int w, int h);
    void clear();
    size_t count() const;
    size_t bytes() const { return m_bytes; }

private:
    struct Size {
        std::vector<UniqueTexture> layers;
        size_t used = 0;  // in this frame
        uint64_t lastUse = 0;
    };
    using Key = std::pair<int, int>;
    static size_t bytesOf(const Key& key, const Size& size);
    SDL_Renderer* m_renderer;
    size_t m_maxBytes;
    std::map<Key, Size> m_sizes;
    size_t m_bytes = 0;
    uint64_t m_frame = 0;
};

}  // namespace platform::graphics
