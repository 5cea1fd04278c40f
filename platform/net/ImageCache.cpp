/*
 * Keeps decoded images in a byte-bounded least-recently-used map in memory and their encoded bytes
 * in files under the cache folder, each file named by the MD5 hex digest of its URL. m_order lists
 * URLs most recent first, and each Entry in m_entries holds its image plus an iterator to its list
 * node, so a hit moves to the front in constant time and eviction pops from the back.
 * imageFromDisk and storeImage both feed putInMemory. Disk writes run on the worker pool, so a
 * disk read right after storeImage can still miss.
 */
#include "platform/net/ImageCache.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/ImageDownloader.h"

namespace platform::net {

namespace {
// The cost of an image is the byte size of its RGBA buffer; a null image costs nothing.
size_t costOf(const graphics::ImagePtr& image) {
    return image ? image->rgba.size() : 0;
}
}  // namespace

ImageCache& ImageCache::shared() {
    // The first call clears temporaries left in the images folder before the cache is made; later
    // calls reuse that same object.
    static ImageCache* cache = [] {
        removeLeftoverTemporaries(Directories::cache() / "images");
        return new ImageCache();  // lives past static destruction
    }();
    return *cache;
}

std::filesystem::path ImageCache::pathForUrl(const std::string& url) const {
    return Directories::cache() / "images" / crypto::md5Hex(url);
}

graphics::ImagePtr ImageCache::imageFromMemory(const std::string& url) {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(url);
    if (it == m_entries.end()) return nullptr;
    // splice relinks the node to the front without invalidating the iterator stored in the Entry.
    m_order.splice(m_order.begin(), m_order, it->second.position);
    return it->second.image;
}

graphics::ImagePtr ImageCache::imageFromDisk(const std::string& url) {
    std::string bytes;
    // Every file here came from a download (bounded by ImageDownloader::kMaxBytes) or is an
    // avatar the app shrank; a larger one is no cache entry of ours and reads as a miss.
    if (!readFile(pathForUrl(url), bytes, ImageDownloader::kMaxBytes)) return nullptr;
    graphics::ImagePtr image = ImageDownloader::decode(bytes);
    if (image) putInMemory(url, image);
    return image;
}

void ImageCache::storeImage(graphics::ImagePtr image, const std::string& url, std::string bytes) {
    if (!image) return;
    putInMemory(url, image);
    std::filesystem::path path = pathForUrl(url);
    WorkerPool::shared().submit([image, path, bytes = std::move(bytes)]() mutable {
        // No bytes given means a PNG encode; if that fails, nothing is written and no warning is
        // logged.
        if (bytes.empty() && !graphics::encodePng(*image, bytes)) return;
        if (!Directories::ensure(path.parent_path()) || !writeFileAtomically(path, bytes, 0600))
            Log::warning("image cache: could not write " + path.string());
    });
}

void ImageCache::putInMemory(const std::string& url, graphics::ImagePtr image) {
    std::lock_guard lock(m_mutex);
    // Storing a URL again first removes its old cost and list node, so a URL never has two nodes.
    if (auto it = m_entries.find(url); it != m_entries.end()) {
        m_bytes -= costOf(it->second.image);
        m_order.erase(it->second.position);
        m_entries.erase(it);
    }
    m_order.push_front(url);
    m_entries[url] = Entry{image, m_order.begin()};
    m_bytes += costOf(image);
    // The newest entry stays even when it alone is over the limit.
    while (m_bytes > kMemoryLimitBytes && m_order.size() > 1) {
        auto last = m_entries.find(m_order.back());
        m_bytes -= costOf(last->second.image);
        m_entries.erase(last);
        m_order.pop_back();
    }
}

// Only memory is cleared; the disk copies remain.
void ImageCache::clearMemory() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_order.clear();
    m_bytes = 0;
}

}  // namespace platform::net
