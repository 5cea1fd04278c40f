#include "services/cache/ImageDownloader.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/ImageDownloader.h"

namespace fs = std::filesystem;
using platform::graphics::ImagePtr;

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ImageDownloader>& sharedSlot() {
    static std::shared_ptr<ImageDownloader> instance;
    return instance;
}

// The last path component of the URL text: what follows the last "/", a trailing "/" ignored.
std::string lastComponent(const std::string& url) {
    std::string s = url;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    auto slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// A component that names a plain file inside the folder on every file system we run on.
bool isSafeFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 120) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

// A name of the form imagePathForUrl gives: the 32 hex digits of a digest, alone or followed by
// "-" and the last component.
bool isHashedName(const std::string& name) {
    if (name.size() < 32 || (name.size() > 32 && name[32] != '-')) return false;
    return std::all_of(name.begin(), name.begin() + 32,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::shared_ptr<ImageDownloader> ImageDownloader::sharedDownloader() {
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot) {
        slot = std::make_shared<ImageDownloader>();
        slot->setup();
    }
    return slot;
}

void ImageDownloader::resetForTesting() {
    std::lock_guard lock(sharedMutex());
    sharedSlot().reset();
}

void ImageDownloader::setup() {
    fs::path folder = platform::Directories::data() / "skin";
    m_basePath = folder.string();
    std::error_code ec;
    if (!fs::exists(folder, ec))
        platform::Directories::ensure(folder);
    else
        platform::removeLeftoverTemporaries(folder);
}

// A file is named after the last path component of its URL, with the digest of the whole URL
// in front: two URLs that end alike ("a/head.png", "b/head.png") get files of their own, and
// no URL can name a file outside the folder. A component that is no safe file name ("",
// ".", "..", control characters, too long) leaves the digest alone. Files named by the bare
// component (legacyPathForUrl) are taken over by downloadImageIfNeed.
std::string ImageDownloader::imagePathForUrl(const std::string& url) const {
    std::string name = platform::crypto::md5Hex(url);
    std::string last = lastComponent(url);
    if (isSafeFileName(last)) name += "-" + last;
    return (fs::path(m_basePath) / name).string();
}

void ImageDownloader::queryImageWithPath(const std::string& path, std::function<void(ImagePtr)> callback) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        callback(nullptr);
        return;
    }
    platform::WorkerPool::shared().submit([path, callback = std::move(callback)] {
        std::string bytes;
        ImagePtr image;
        // A skin file is a download's bytes; a larger file is no download and reads as no image.
        if (platform::readFile(path, bytes, platform::net::ImageDownloader::kMaxBytes))
            image = platform::net::ImageDownloader::decode(bytes);
        platform::RunLoop::main().post([callback, image] { callback(image); });
    });
}

void ImageDownloader::downloadImage(const std::string& url, const std::string& path, Callback callback) {
    auto post = [callback](std::optional<std::string> p, ImagePtr image, std::optional<platform::Error> error) {
        platform::RunLoop::main().post([callback, p, image, error] { callback(p, image, error); });
    };
    platform::net::ImageDownloader::shared().downloadImage(
        url, platform::net::DownloadPriority::High,
        [path, post](ImagePtr image, const std::string& bytes, const std::optional<platform::Error>& error) {
            if (image && !bytes.empty()) {
                if (platform::writeFileAtomically(path, bytes, 0644)) return post(path, image, std::nullopt);
                return post(std::nullopt, image, platform::Error{kErrorDomain, kErrorStorage, kStorageFailureText});
            }
            std::string why = error ? error->description : std::string("no image");
            post(std::nullopt, nullptr, platform::Error{kErrorDomain, kErrorNoImage, why});
        });
}

void ImageDownloader::downloadImage(const std::string& url, int64_t retryTimes, const std::string& path,
                                    Callback callback) {
    auto self = shared_from_this();
    downloadImage(url, path,
                  [self, url, retryTimes, path, callback](const std::optional<std::string>& p, ImagePtr image,
                                                          const std::optional<platform::Error>& error) {
                      if (error && error->code != kErrorStorage && retryTimes > 1) {
                          platform::Log::info(platform::format("download image error %s , retry --> %lld", url.c_str(),
                                                               static_cast<long long>(retryTimes - 1)));
                          self->downloadImage(url, retryTimes - 1, path, callback);
                          return;
                      }
                      callback(p, image, error);
                  });
}

void ImageDownloader::downloadImageIfNeed(const std::string& url, Callback callback) {
    std::string path = imagePathForUrl(url);
    auto self = shared_from_this();
    queryImageWithPath(path, [self, url, path, callback](ImagePtr image) {
        if (image) return callback(path, image, std::nullopt);
        std::optional<std::string> legacy = self->legacyPathForUrl(url);
        if (!legacy) return self->downloadImage(url, kAttempts, path, callback);
        self->queryImageWithPath(*legacy, [self, url, path, legacy, callback](ImagePtr old) {
            if (old) {
                // The first URL to ask takes the file over, so another URL that ends alike
                // downloads its own picture instead of sharing this one.
                std::error_code ec;
                fs::rename(*legacy, path, ec);
                return callback(fs::exists(path, ec) ? path : *legacy, old, std::nullopt);
            }
            // No file, or a file that is no image: fetch it (again) and overwrite.
            self->downloadImage(url, kAttempts, path, callback);
        });
    });
}

std::optional<std::string> ImageDownloader::legacyPathForUrl(const std::string& url) const {
    std::string last = lastComponent(url);
    // A hashed name belongs to another URL's file; taking it over would move that file away.
    if (!isSafeFileName(last) || isHashedName(last)) return std::nullopt;
    return (fs::path(m_basePath) / last).string();
}
