/*
 * Tests the image downloader and its view loaders against a local image server rebuilt for each
 * test, with the memory cache and downloader state reset in SetUp. download() fills a Result from
 * the downloader's callback, and waitFor pumps the main RunLoop for up to ten seconds. The
 * download tests cover delivery, errors, the pixel limit and priority among queued requests. The
 * loader tests use FakeView behind a weak pointer to check placeholders, memory and disk caching,
 * manual mode, and stale or vanished views, then the real image view and button helpers.
 */
#include "platform/net/ImageDownloader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <condition_variable>
#include <filesystem>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/net/ImageCache.h"
#include "platform/net/ImageDownloaderViews.h"
#include "platform/net/NetError.h"
#include "tests/platform/net/ReadsAsChinese.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/platform/ImageDownloaderServer.h"

using namespace platform;
using namespace platform::net;
using graphics::ImagePtr;

namespace {

// done is atomic because the download callback runs off the main thread while waitFor reads it on
// the main thread.
struct Result {
    std::atomic<bool> done{false};
    // Starts true, so the off-main-thread check passes only once the callback has actually run and
    // recorded false.
    bool onMainThread = true;
    ImagePtr image;
    std::string bytes;
    std::optional<Error> error;
};

// The callback captures r by reference, so r must outlive the download; priority defaults to High.
void download(const std::string& url, Result& r, DownloadPriority priority = DownloadPriority::High) {
    ImageDownloader::shared().downloadImage(
        url, priority, [&r](ImagePtr image, const std::string& bytes, const std::optional<Error>& error) {
            r.onMainThread = RunLoop::main().isMainThread();
            r.image = image;
            r.bytes = bytes;
            r.error = error;
            r.done = true;
        });
}

// Pumps the main loop so main-thread deliveries run while waiting.
bool waitFor(const std::function<bool()>& done) {
    return RunLoop::main().runUntil(done, 10.0);
}

class ImageDownloaderTest : public ::testing::Test {
protected:
    // Routes must be added before server.start(); the cache and downloader are reset so images and
    // queues from earlier tests do not leak in.
    void SetUp() override {
        // A 3 x 2 picture whose first pixel has red 200, the value later tests use to tell it
        // apart.
        png = imagetest::pngBytes(3, 2, 200, 10, 20);
        server.routes().Get(
            "/a.png", [this](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
        server.routes().Get("/text", [](const httplib::Request&, httplib::Response& res) {
            // HTML sent under an image content type; it is reported as unacceptable content.
            res.set_content("<html>no picture</html>", "image/png");
        });
        server.routes().Get("/missing.png", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.start();
        ImageCache::shared().clearMemory();
        ImageDownloader::shared().resetForTesting();
    }
    imagetest::Server server;
    std::string png;
};

// downloadImage's callback runs off the main thread and hands back both the decoded image and the
// bytes exactly as served.
TEST_F(ImageDownloaderTest, DeliversTheDecodedImageWithTheExactBytesOffTheMainThread) {
    Result r;
    download(server.url("/a.png"), r);
    ASSERT_TRUE(waitFor([&] { return r.done.load(); }));
    ASSERT_TRUE(r.image);
    EXPECT_FALSE(r.error);
    EXPECT_FALSE(r.onMainThread);
    EXPECT_EQ(r.bytes, png);
    EXPECT_EQ(r.image->width, 3);
    EXPECT_EQ(r.image->height, 2);
    EXPECT_EQ(r.image->rgba[0], 200);
}

// Each failure yields an error with no image and empty bytes; the description may name the URL,
// which is cut out before the Chinese check.
TEST_F(ImageDownloaderTest, FailuresComeBackAsErrorsWithoutImageOrBytes) {
    struct Case {
        std::string url;
        int64_t code;
    } cases[] = {
        {server.url("/text"), kNetErrorUnacceptableContent},
        {server.url("/missing.png"), kNetErrorBadStatus},
        {"http://127.0.0.1:1/none.png", kNetErrorCannotConnect},
    };
    for (const auto& c : cases) {
        Result r;
        download(c.url, r);
        ASSERT_TRUE(waitFor([&] { return r.done.load(); })) << c.url;
        EXPECT_FALSE(r.image) << c.url;
        EXPECT_TRUE(r.bytes.empty()) << c.url;
        ASSERT_TRUE(r.error) << c.url;
        EXPECT_EQ(r.error->code, c.code) << c.url;
        std::string text = r.error->description;
        if (auto at = text.find(c.url); at != std::string::npos) text.erase(at, c.url.size());
        EXPECT_TRUE(nettest::readsAsChinese(text)) << r.error->description;
    }
}

TEST_F(ImageDownloaderTest, RefusesAPictureAbovePixelLimit) {
    // Small on the wire, 4097 x 4097 pixels once decoded.
    std::string big = imagetest::pngBytes(4097, 4097, 1, 2, 3);
    // Keeps the file under the byte cap, so the refusal must come from the pixel count.
    ASSERT_LT(big.size(), ImageDownloader::kMaxBytes);
    server.routes().Get("/big.png",
                        [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "image/png"); });
    Result r;
    download(server.url("/big.png"), r);
    ASSERT_TRUE(waitFor([&] { return r.done.load(); }));
    EXPECT_FALSE(r.image);
    ASSERT_TRUE(r.error);
}

// Fills every slot with Normal downloads held in their handlers, queues two Normal and one High,
// then frees slots and records the order requests reach the server.
TEST_F(ImageDownloaderTest, HighPriorityDownloadsGoAheadOfQueuedNormalOnes) {
    std::mutex mutex;
    std::condition_variable cv;
    int released = 0;
    std::vector<std::string> arrivals;
    server.routes().Get(R"(/slow/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(mutex);
        int index = std::stoi(req.matches[1]);
        // Handler i waits until released exceeds i, so released = 1 frees only /slow/0.
        cv.wait(lock, [&] { return released > index; });
        res.set_content(png, "image/png");
    });
    server.routes().Get(R"(/queued/(\w+))", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        arrivals.push_back(req.matches[1]);
        res.set_content(png, "image/png");
    });
    std::vector<std::unique_ptr<Result>> slow;
    for (int i = 0; i < ImageDownloader::kMaxConcurrent; ++i) {
        slow.push_back(std::make_unique<Result>());
        download(server.url("/slow/" + std::to_string(i)), *slow.back(), DownloadPriority::Normal);
    }
    // Waits until every slow request has reached the server, so all slots are taken before
    // anything is queued.
    ASSERT_TRUE(waitFor([&] { return server.totalHits() == ImageDownloader::kMaxConcurrent; }));
    Result n1, n2, h1;
    download(server.url("/queued/n1"), n1, DownloadPriority::Normal);
    download(server.url("/queued/n2"), n2, DownloadPriority::Normal);
    download(server.url("/queued/h1"), h1, DownloadPriority::High);
    // Nothing queued starts while every slot is taken.
    RunLoop::main().runUntil([] { return false; }, 0.1);
    // 0.1 s of idle running gives any queued download the chance to start early.
    EXPECT_EQ(server.hits("/queued/h1") + server.hits("/queued/n1"), 0);

    // One slot frees: the high-priority download takes it.
    {
        std::lock_guard lock(mutex);
        released = 1;
    }
    cv.notify_all();
    // Only one slot is free, so h1 arriving first shows it went ahead of n1 and n2, which were
    // queued before it.
    ASSERT_TRUE(waitFor([&] { return h1.done.load(); }));
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(arrivals.empty());
        EXPECT_EQ(arrivals.front(), "h1");
        // Releasing every slow handler lets n1 and n2 run.
        released = ImageDownloader::kMaxConcurrent;
    }
    cv.notify_all();
    ASSERT_TRUE(waitFor([&] {
        for (auto& s : slow)
            if (!s->done) return false;
        return n1.done && n2.done;
    }));
    std::lock_guard lock(mutex);
    // n1 and n2 may start together on two connections, so the server can see them either way.
    ASSERT_EQ(arrivals.size(), 3u);
    EXPECT_EQ(arrivals[0], "h1");
    std::sort(arrivals.begin() + 1, arrivals.end());
    EXPECT_EQ(arrivals, (std::vector<std::string>{"h1", "n1", "n2"}));
}

// --- Loaders -------------------------------------------------------------------------------

// Stands for an image view: the image it shows and how often it was set.
struct FakeView {
    ImagePtr shown;
    // Counts setter calls, so manual mode can be shown never to set the view.
    int sets = 0;
};

struct LoadOutcome {
    bool called = false;
    ImagePtr image;
    std::optional<Error> error;
};

// The setter holds only a weak pointer, so it neither keeps the view alive nor touches it once
// gone; a null outcome means the completion is ignored, and manual fills the first field of
// LoadOptions.
void load(const std::shared_ptr<FakeView>& view, const std::string& url, ImagePtr placeholder, LoadOutcome* outcome,
          bool manual = false) {
    std::weak_ptr<FakeView> weak = view;
    ImageDownloader::shared().loadImage(
        view,
        [weak](ImagePtr image) {
            if (auto v = weak.lock()) {
                v->shown = image;
                ++v->sets;
            }
        },
        url, placeholder, ImageDownloader::LoadOptions{manual},
        [outcome](ImagePtr image, const std::optional<Error>& error, const std::string&) {
            if (!outcome) return;
            outcome->called = true;
            outcome->image = image;
            outcome->error = error;
        });
}

// Three loads of one URL: from the network, then from memory synchronously, then from disk after
// memory is cleared, with the server hit once.
TEST_F(ImageDownloaderTest, LoaderShowsThePlaceholderThenTheImageAndCachesIt) {
    auto view = std::make_shared<FakeView>();
    auto placeholder = imagetest::solidImage(1, 1, 0, 0, 0);
    LoadOutcome first;
    load(view, server.url("/a.png"), placeholder, &first);
    EXPECT_EQ(view->shown, placeholder);  // at once
    ASSERT_TRUE(waitFor([&] { return first.called; }));
    ASSERT_TRUE(first.image);
    EXPECT_EQ(view->shown, first.image);
    EXPECT_EQ(server.hits("/a.png"), 1);

    // From memory: no request, answered at once.
    LoadOutcome second;
    load(view, server.url("/a.png"), nullptr, &second);
    // called is already true without pumping the loop, so the memory hit answers synchronously.
    EXPECT_TRUE(second.called);
    EXPECT_EQ(second.image, first.image);

    // From disk once memory is gone (the disk write runs on a worker: wait for the file).
    ASSERT_TRUE(
        waitFor([&] { return std::filesystem::exists(ImageCache::shared().pathForUrl(server.url("/a.png"))); }));
    ImageCache::shared().clearMemory();
    LoadOutcome third;
    load(view, server.url("/a.png"), nullptr, &third);
    ASSERT_TRUE(waitFor([&] { return third.called; }));
    ASSERT_TRUE(third.image);
    // The disk copy decodes to the same pixels but need not be the same object.
    EXPECT_EQ(third.image->rgba, first.image->rgba);
    EXPECT_EQ(server.hits("/a.png"), 1);
}

// With manual set, the completion gets the image and the setter is never called.
TEST_F(ImageDownloaderTest, ManualLoaderLeavesTheImageToTheCaller) {
    auto view = std::make_shared<FakeView>();
    LoadOutcome outcome;
    load(view, server.url("/a.png"), nullptr, &outcome, true);
    ASSERT_TRUE(waitFor([&] { return outcome.called; }));
    EXPECT_TRUE(outcome.image);
    EXPECT_EQ(view->sets, 0);
}

// The view asks for a slow URL, then a fast one; when the slow reply lands it reaches the cache,
// but not the view or its completion.
TEST_F(ImageDownloaderTest, AStaleAnswerIsDroppedForAViewThatAskedForAnotherUrl) {
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    auto red = imagetest::pngBytes(2, 2, 255, 0, 0);
    server.routes().Get("/slow-red.png", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return release; });
        res.set_content(red, "image/png");
    });
    auto view = std::make_shared<FakeView>();
    LoadOutcome stale, fresh;
    load(view, server.url("/slow-red.png"), nullptr, &stale);
    load(view, server.url("/a.png"), nullptr, &fresh);
    ASSERT_TRUE(waitFor([&] { return fresh.called; }));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    // The slow answer arrives and lands in the cache, but not in the view.
    ASSERT_TRUE(waitFor([&] { return ImageCache::shared().imageFromMemory(server.url("/slow-red.png")) != nullptr; }));
    // An extra 50 ms lets any misrouted delivery run before the checks.
    RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_FALSE(stale.called);
    EXPECT_EQ(view->shown, fresh.image);
    // 200 is the fast picture's red; the slow one's is 255.
    EXPECT_EQ(view->shown->rgba[0], 200);
}

// The only strong reference to the view is dropped before the reply; the cache still fills, but no
// completion runs.
TEST_F(ImageDownloaderTest, AnAnswerForAViewThatIsGoneCallsNothing) {
    auto view = std::make_shared<FakeView>();
    LoadOutcome outcome;
    load(view, server.url("/a.png"), nullptr, &outcome);
    view.reset();
    ASSERT_TRUE(waitFor([&] { return ImageCache::shared().imageFromMemory(server.url("/a.png")) != nullptr; }));
    RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_FALSE(outcome.called);
}

// storeImage puts a locally made image under a URL the server never serves; loading finds it in
// memory at once, and totalHits stays 0.
TEST_F(ImageDownloaderTest, AnImageStoredUnderAUrlIsFoundWithoutADownload) {
    auto picked = imagetest::solidImage(4, 4, 9, 8, 7);
    std::string url = server.url("/never-served.jpg");
    ImageCache::shared().storeImage(picked, url);
    auto view = std::make_shared<FakeView>();
    LoadOutcome outcome;
    load(view, url, nullptr, &outcome);
    EXPECT_TRUE(outcome.called);
    EXPECT_EQ(view->shown, picked);
    // The disk copy (encoded as PNG) serves a later process too.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(ImageCache::shared().pathForUrl(url)); }));
    ImageCache::shared().clearMemory();
    ImagePtr fromDisk = ImageCache::shared().imageFromDisk(url);
    ASSERT_TRUE(fromDisk);
    EXPECT_EQ(fromDisk->rgba, picked->rgba);
    EXPECT_EQ(server.totalHits(), 0);
}

// The real image view and button helpers show the placeholder at once, then the 3-pixel-wide
// picture; both completions are counted.
TEST_F(ImageDownloaderTest, ImageViewsAndButtonsShowThePlaceholderThenThePicture) {
    auto placeholder = imagetest::solidImage(1, 1, 0, 0, 0);
    auto view = std::make_shared<ui::ImageView>();
    auto button = std::make_shared<ui::Button>();
    int answers = 0;
    auto count = [&](ImagePtr, const std::optional<Error>&, const std::string&) { ++answers; };
    setImageWithUrl(view, server.url("/a.png"), placeholder, {}, count);
    setBackgroundImageWithUrl(button, server.url("/a.png"), ui::ControlState::Normal, placeholder, count);
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(button->backgroundImageForState(ui::ControlState::Normal), placeholder);
    ASSERT_TRUE(waitFor([&] { return answers == 2; }));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->width, 3);
    ASSERT_TRUE(button->backgroundImageForState(ui::ControlState::Normal));
    EXPECT_EQ(button->backgroundImageForState(ui::ControlState::Normal)->rgba, view->image()->rgba);
}

}  // namespace
