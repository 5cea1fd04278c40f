#pragma once
// Downloads images over HTTP and decodes them off the main thread, with a bounded number of
// transfers in flight and a queue in which high-priority downloads go first. Loaders put an
// image into a view (or anything that shows one) through the shared memory-and-disk cache.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.h"
#include "platform/graphics/Image.h"
#include "platform/net/HttpClient.h"

namespace platform::net {

enum class DownloadPriority { Normal, High };

class ImageDownloader {
public:
    // Images larger than this many pixels are refused before their pixels are decoded.
    static constexpr int64_t kMaxPixels = 4096LL * 4096LL;
    // Replies larger than this are refused.
    static constexpr size_t kMaxBytes = 16u * 1024u * 1024u;
    static constexpr int kMaxRedirects = 5;
    // Transfers in flight at once (the transport allows 4 per host); the rest wait in the queue.
    static constexpr int kMaxConcurrent = 4;

    // Runs on a worker thread (the downloader's own queue), exactly once: either the decoded
    // image with the bytes exactly as received, or an error.
    using Completion =
        std::function<void(graphics::ImagePtr image, const std::string& bytes, const std::optional<Error>& error)>;

    static ImageDownloader& shared();

    // Decodes with the pixel limit above; safe on any thread. Worker threads give back the
    // per-thread state that the decoder keeps for its error texts, which would otherwise
    // outlive the thread.
    static graphics::ImagePtr decode(std::string_view bytes);

    // Fetches the URL from the network; nothing is taken from any cache.
    void downloadImage(const std::string& url, DownloadPriority priority, Completion done);

    // --- Loaders -------------------------------------------------------------------------
    // Runs on the main queue when a load ends, unless the target asked for another URL in the
    // meantime or is gone.
    using LoadCompletion =
        std::function<void(graphics::ImagePtr image, const std::optional<Error>& error, const std::string& url)>;
    struct LoadOptions {
        // The loader leaves setting the image to the completion.
        bool manualSetImage = false;
    };
    // Main thread. Shows `placeholder` (when given) through `setImage` at once, then the image
    // of `url` from the memory cache, the disk cache or the network (stored in both caches).
    // `target` is the view: a later load for the same target makes this one stale, and a
    // stale or orphaned answer is dropped without calling anything.
    void loadImage(const std::weak_ptr<void>& target, std::function<void(graphics::ImagePtr)> setImage,
                   const std::string& url, graphics::ImagePtr placeholder, LoadOptions options,
                   LoadCompletion completion);
    // Forgets the target's pending load, so its answer is dropped.
    void cancelLoad(const void* target);

    // Tests: forget queued downloads, pending loads and the count of transfers in flight.
    void resetForTesting();

private:
    ImageDownloader();
    struct Job {
        std::string url;
        Completion done;
    };
    void pump();
    void start(Job job, uint64_t generation);
    void finishLoad(const void* key, uint64_t id, const std::weak_ptr<void>& target,
                    const std::function<void(graphics::ImagePtr)>& setImage, bool manual,
                    const LoadCompletion& completion, graphics::ImagePtr image, const std::optional<Error>& error,
                    const std::string& url);

    HttpClient m_http;
    std::mutex m_mutex;
    std::deque<Job> m_high;
    std::deque<Job> m_normal;
    int m_inFlight = 0;
    uint64_t m_generation = 0;

    // Main thread only: the latest load of each target.
    std::map<const void*, uint64_t> m_latestLoad;
    uint64_t m_nextLoadId = 1;
};

}  // namespace platform::net
