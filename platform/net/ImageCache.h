#pragma once
// The shared image cache: decoded images in memory (least recently used first out, bounded by
// bytes) and the encoded bytes on disk under the cache folder, each found by its URL.
// Safe to use from any thread.
#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/graphics/Image.h"

namespace platform::net {

class ImageCache {
public:
    static constexpr size_t kMemoryLimitBytes = 64u * 1024u * 1024u;

    static ImageCache& shared();

    graphics::ImagePtr imageFromMemory(const std::string& url);
    // Reads and decodes the disk copy (call it off the main thread); a hit also enters memory.
    // A file that is no image counts as a miss.
    graphics::ImagePtr imageFromDisk(const std::string& url);

    // Keeps the image under the URL in memory and writes `bytes` to disk; with no bytes the
    // image is encoded as PNG for the disk copy. The disk write happens on a worker thread.
    void storeImage(graphics::ImagePtr image, const std::string& url, std::string bytes = {});

    // Where the disk copy of a URL lives (a digest of the URL, so any URL is a safe name).
    std::filesystem::path pathForUrl(const std::string& url) const;

    void clearMemory();

private:
    ImageCache() = default;
    void putInMemory(const std::string& url, graphics::ImagePtr image);

    std::mutex m_mutex;
    std::list<std::string> m_order;  // most recent first
    struct Entry {
        graphics::ImagePtr image;
        std::list<std::string>::iterator position;
    };
    std::unordered_map<std::string, Entry> m_entries;
    size_t m_bytes = 0;
};

}  // namespace platform::net
