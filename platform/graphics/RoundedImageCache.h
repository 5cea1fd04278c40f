#pragma once
// Pictures clipped to a rounded rectangle (avatars, rounded buttons), sampled once at the size
// they are shown at and kept while their source lives and they were shown lately.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/graphics/Image.h"

namespace platform::graphics {

class RoundedImageCache {
public:
    // Kept at least this many, whatever their age; above it those not shown for kKeepFrames go.
    static constexpr size_t kKeepCount = 256;
    static constexpr uint64_t kKeepFrames = 120;
    // Kept at most (a live resize shows every picture at a new size each frame): the least
    // lately shown go first.
    static constexpr size_t kMaxBytes = size_t(8) << 20;

    explicit RoundedImageCache(size_t maxBytes = kMaxBytes) : m_maxBytes(maxBytes) {}

    // `image` stretched to dstW × dstH pixels, the part within the clip rectangle (relative to
    // the stretched image), its corners rounded at `radiusPx`. nullptr for an empty size.
    ImagePtr get(const ImagePtr& image, int dstW, int dstH, int clipX, int clipY, int clipW, int clipH,
                 double radiusPx);
    // Counts frames, for the age of what is kept.
    void startFrame() { ++m_frame; }
    void clear();
    size_t size() const { return m_entries.size(); }
    size_t bytes() const { return m_bytes; }

private:
    struct Key {
        const Image* image;
        int dstW, dstH, clipX, clipY, clipW, clipH, radius;
        bool operator<(const Key& o) const;
    };
    struct Entry {
        std::weak_ptr<const Image> source;
        ImagePtr result;
        uint64_t lastUse = 0;
    };
    void erase(std::map<Key, Entry>::iterator it);
    size_t m_maxBytes;
    std::map<Key, Entry> m_entries;
    size_t m_bytes = 0;
    uint64_t m_frame = 0;
};

}  // namespace platform::graphics
