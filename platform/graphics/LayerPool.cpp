/*
 * Hands out render-target layers by pixel size and reuses each size's layers from frame to frame.
 * startFrame must open each frame so that every layer is free again. m_bytes counts width × height
 * × 4 for every kept layer, and take weighs that figure against the budget.
 */
#include "platform/graphics/LayerPool.h"

#include <SDL.h>

#include <algorithm>

namespace platform::graphics {

size_t LayerPool::bytesOf(const Key& key, const Size& size) {
    return size.layers.size() * size_t(key.first) * size_t(key.second) * 4;
}

void LayerPool::startFrame() {
    ++m_frame;
    for (auto it = m_sizes.begin(); it != m_sizes.end();) {
        it->second.used = 0;
        // A size is kept while it was used within kKeepFrames: one last used at frame 10 survives
        // until frame 130 and goes at 131.
        if (m_frame - it->second.lastUse <= kKeepFrames) {
            ++it;
            continue;
        }
        m_bytes -= bytesOf(it->first, it->second);
        it = m_sizes.erase(it);
    }
}

SDL_Texture* LayerPool::take(int w, int h) {
    const Key key{w, h};
    Size& size = m_sizes[key];
    size.lastUse = m_frame;
    if (size.used < size.layers.size()) return size.layers[size.used++].get();
    const size_t more = size_t(w) * size_t(h) * 4;
    // With the 16 MiB default, two 1920 × 1080 layers (8,294,400 bytes each) fit; a third sends
    // whole sizes out, least lately used first.
    while (m_bytes + more > m_maxBytes) {
        auto oldest = m_sizes.end();
        for (auto it = m_sizes.begin(); it != m_sizes.end(); ++it)
            if (it->second.lastUse < m_frame && !it->second.layers.empty() &&
                (oldest == m_sizes.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        // Sizes used this frame, this one included, are never evicted, so the pool may run over
        // its budget here.
        if (oldest == m_sizes.end()) break;  // all in use now
        m_bytes -= bytesOf(oldest->first, oldest->second);
        m_sizes.erase(oldest);
    }
    UniqueTexture texture{SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h)};
    if (!texture) return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    Size& kept = m_sizes[key];  // (the eviction above left this frame's sizes in place)
    kept.layers.push_back(std::move(texture));
    m_bytes += more;
    return kept.layers[kept.used++].get();
}

void LayerPool::clear() {
    m_sizes.clear();
    m_bytes = 0;
}

size_t LayerPool::count() const {
    size_t n = 0;
    for (const auto& [key, size] : m_sizes) n += size.layers.size();
    return n;
}

}  // namespace platform::graphics
