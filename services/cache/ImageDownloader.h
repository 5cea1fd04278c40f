#pragma once
// The skin image file cache: remote images kept as plain files in a folder of the app's data
// directory, fetched from the network once (up to 5 attempts) and read back off the main
// thread on every later launch.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/graphics/Image.h"

// Always held by a shared_ptr (its operations keep it alive until their callbacks have run).
class ImageDownloader : public std::enable_shared_from_this<ImageDownloader> {
public:
    static constexpr const char* kErrorDomain = "imagedownloader";
    static constexpr int64_t kErrorNoImage = 1;
    static constexpr int64_t kErrorStorage = 2;
    static constexpr const char* kStorageFailureText = "存储资源失败，请查看存储空间是否已满";
    static constexpr int64_t kAttempts = 5;

    // (file path or nothing, image or nothing, error or nothing).
    using Callback = std::function<void(const std::optional<std::string>& path, platform::graphics::ImagePtr image,
                                        const std::optional<platform::Error>& error)>;

    // The shared instance, set up on first use.
    static std::shared_ptr<ImageDownloader> sharedDownloader();

    // Points basePath at the cache folder and creates it when missing (a failure is ignored;
    // writes into it then fail with the storage error).
    void setup();
    const std::string& basePath() const { return m_basePath; }

    // The file of a URL inside basePath; does not look at the disk. See the .cpp for the rule.
    std::string imagePathForUrl(const std::string& url) const;
    // Where earlier versions kept the file of a URL: its last path component alone, when that
    // is a safe file name and not of the form imagePathForUrl gives to files.
    std::optional<std::string> legacyPathForUrl(const std::string& url) const;

    // No file at the path: `callback(nullptr)` at once on the calling thread. Otherwise the file
    // is read and decoded on a worker thread and the callback gets the image (nullptr when the
    // file is no image) on the main queue.
    void queryImageWithPath(const std::string& path, std::function<void(platform::graphics::ImagePtr)> callback);

    // One download attempt; the bytes go to `path` atomically. The callback runs on the main
    // queue with (path, image, nothing), (nothing, image, storage error) or
    // (nothing, nothing, error of code 1 with the downloader's description).
    void downloadImage(const std::string& url, const std::string& path, Callback callback);
    // Up to `retryTimes` attempts (at least one), at once one after the other; a storage
    // failure is not retried.
    void downloadImage(const std::string& url, int64_t retryTimes, const std::string& path, Callback callback);

    // The cached file when it holds an image, else up to 5 download attempts. A file that earlier
    // versions kept under the URL's last path component alone is taken over (moved to the URL's
    // own name) instead of downloading again. The callback runs exactly once, on the main queue.
    void downloadImageIfNeed(const std::string& url, Callback callback);

    // Drops the shared instance, so the next use sets up again (tests move the data folder).
    static void resetForTesting();

private:
    std::string m_basePath;
};
