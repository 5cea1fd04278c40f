/*
 * Queues downloads on a high or a normal deque and starts them in pump, which keeps at most
 * kMaxConcurrent in flight and drains the high deque first. When a transfer ends, finished frees
 * its slot and pumps again; decoding and the caller's Completion then run on the worker pool.
 * loadImage layers the caches on top: memory on the calling thread, disk then network on a worker,
 * and finishLoad on the main queue, which checks m_latestLoad so only the newest load of a target
 * reports. m_generation lets resetForTesting drop the slots of transfers begun before a reset.
 */
#include "platform/net/ImageDownloader.h"

#include <SDL.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/ImageCache.h"
#include "platform/net/NetError.h"

namespace platform::net {

ImageDownloader::ImageDownloader() {
    m_http.setTimeoutSeconds(15.0);
    // The reply cap is kMaxBytes, the same limit imageFromDisk reads with.
    m_http.setMaxResponseBytes(kMaxBytes);
    m_http.setMaxRedirects(kMaxRedirects);
}

graphics::ImagePtr ImageDownloader::decode(std::string_view bytes) {
    graphics::ImagePtr image = graphics::decodeImage(bytes, kMaxPixels);
    // The main thread keeps its per-thread decoder state; any other thread releases its own after
    // each decode.
    if (!RunLoop::main().isMainThread()) SDL_TLSCleanup();
    return image;
}

ImageDownloader& ImageDownloader::shared() {
    static ImageDownloader* downloader = new ImageDownloader();  // lives past static destruction
    return *downloader;
}

void ImageDownloader::downloadImage(const std::string& url, DownloadPriority priority, Completion done) {
    {
        std::lock_guard lock(m_mutex);
        // Priority only picks the deque; within one, jobs start in arrival order.
        auto& queue = priority == DownloadPriority::High ? m_high : m_normal;
        queue.push_back(Job{url, std::move(done)});
    }
    // pump runs on the calling thread and may start this job at once.
    pump();
}

void ImageDownloader::pump() {
    // m_mutex is not held while start runs, so a callback that calls pump on this thread does not
    // lock it a second time.
    for (;;) {
        Job job;
        uint64_t generation;
        {
            std::lock_guard lock(m_mutex);
            // With 4 in flight the job stays queued until a finished call lowers the count.
            if (m_inFlight >= kMaxConcurrent) return;
            auto& queue = !m_high.empty() ? m_high : m_normal;
            if (queue.empty()) return;
            job = std::move(queue.front());
            queue.pop_front();
            ++m_inFlight;
            generation = m_generation;
        }
        start(std::move(job), generation);
    }
}

void ImageDownloader::start(Job job, uint64_t generation) {
    // Shared so the success and the failure callback hold the same Completion; only one of them
    // calls it.
    auto done = std::make_shared<Completion>(std::move(job.done));
    auto finished = [this, generation] {
        {
            std::lock_guard lock(m_mutex);
            // A transfer started before a reset does not lower the count the reset set to zero.
            if (generation == m_generation) --m_inFlight;
        }
        pump();
    };
    // Decoding is heavy: it and the completion run on a worker thread.
    m_http.GET(
        job.url,
        [done, finished](const HttpResponse& response) {
            // The slot is freed before decoding, so the next download starts while this one
            // decodes.
            finished();
            WorkerPool::shared().submit([done, response] {
                graphics::ImagePtr image = decode(response.body);
                if (!image) {
                    // Bytes that are no image, or one over kMaxPixels, fail with the final URL
                    // after redirects.
                    return (*done)(nullptr, {},
                                   Error{kNetErrorDomain, kNetErrorUnacceptableContent,
                                         "下载的数据不是可用的图片（或图片过大）：" + response.url});
                }
                (*done)(image, response.body, std::nullopt);
            });
        },
        [done, finished](const Error& error) {
            finished();
            WorkerPool::shared().submit([done, error] { (*done)(nullptr, {}, error); });
        });
}

void ImageDownloader::loadImage(const std::weak_ptr<void>& target, std::function<void(graphics::ImagePtr)> setImage,
                                const std::string& url, graphics::ImagePtr placeholder, LoadOptions options,
                                LoadCompletion completion) {
    // When the target is gone nothing runs, not even the placeholder.
    auto strong = target.lock();
    if (!strong) return;
    const void* key = strong.get();
    uint64_t id = m_nextLoadId++;
    // Overwriting the id makes any earlier load for this target stale.
    m_latestLoad[key] = id;
    if (placeholder && setImage) setImage(placeholder);
    bool manual = options.manualSetImage;

    // A memory hit finishes before loadImage returns.
    if (graphics::ImagePtr hit = ImageCache::shared().imageFromMemory(url)) {
        finishLoad(key, id, target, setImage, manual, completion, hit, std::nullopt, url);
        return;
    }
    auto finish = [this, key, id, target, setImage, manual, completion, url](graphics::ImagePtr image,
                                                                             std::optional<Error> error) {
        // finishLoad runs on the main queue because m_latestLoad is main-thread only.
        RunLoop::main().post(
            [=, this] { finishLoad(key, id, target, setImage, manual, completion, image, error, url); });
    };
    WorkerPool::shared().submit([this, url, finish] {
        if (graphics::ImagePtr disk = ImageCache::shared().imageFromDisk(url)) return finish(disk, std::nullopt);
        downloadImage(
            url, DownloadPriority::Normal,
            [url, finish](graphics::ImagePtr image, const std::string& bytes, const std::optional<Error>& error) {
                // Only decoded downloads are stored, with the bytes as received instead of a PNG
                // re-encode.
                if (image) ImageCache::shared().storeImage(image, url, bytes);
                finish(image, error);
            });
    });
}

void ImageDownloader::finishLoad(const void* key, uint64_t id, const std::weak_ptr<void>& target,
                                 const std::function<void(graphics::ImagePtr)>& setImage, bool manual,
                                 const LoadCompletion& completion, graphics::ImagePtr image,
                                 const std::optional<Error>& error, const std::string& url) {
    auto it = m_latestLoad.find(key);
    if (it == m_latestLoad.end() || it->second != id) return;  // the target asked for another URL since
    m_latestLoad.erase(it);
    // The record is already erased, so a dead target simply ends the load.
    if (target.expired()) return;
    // On an error the placeholder stays; manual mode leaves the image to the completion.
    if (image && !manual && setImage) setImage(image);
    if (completion) completion(image, error, url);
}

void ImageDownloader::cancelLoad(const void* target) {
    // finishLoad then finds no entry and drops the answer.
    m_latestLoad.erase(target);
}

void ImageDownloader::resetForTesting() {
    {
        // Transfers cancelled by a test's reset never report: their slots are freed here, and
        // a late report of one started before is not counted again.
        std::lock_guard lock(m_mutex);
        m_high.clear();
        m_normal.clear();
        m_inFlight = 0;
        ++m_generation;
    }
    // Outside the lock: m_latestLoad is main-thread state.
    m_latestLoad.clear();
}

}  // namespace platform::net
