/*
 * Tests the skin image cache, where ImageDownloader::sharedDownloader() keeps files in the data
 * directory's skin folder, fetches each URL over HTTP with retries and answers on the main run
 * loop. SetUp resets the shared instance and the platform downloader, and installs a log sink that
 * collects retry lines. Fetch records what a callback received, settle() drives the main loop
 * until the listed fetches answer, and FlakyPicture serves a PNG after a set number of HTTP 500
 * replies. The tests cover retry counts and messages, storage failures, corrupt files, concurrent
 * writes, per-URL file names, taking over files kept under the bare last component, and removal of
 * stale temporary files.
 */
#include "services/cache/ImageDownloader.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/ImageDownloader.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/platform/ImageDownloaderServer.h"
#include "tools/gameserver/GameServer.h"

namespace fs = std::filesystem;
using platform::graphics::ImagePtr;

namespace {

// Counts callbacks and keeps the last arguments, so a test can check there was exactly one answer
// and what it carried.
struct Fetch {
    int calls = 0;
    bool onMainThread = false;
    std::optional<std::string> path;
    ImagePtr image;
    std::optional<platform::Error> error;

    ImageDownloader::Callback callback() {
        // The lambda captures this, so a Fetch must outlive its pending download. The vector of
        // Fetches further down is sized once and never resized.
        return [this](const std::optional<std::string>& p, ImagePtr i, const std::optional<platform::Error>& e) {
            ++calls;
            // Taken when the callback runs, to check that answers arrive on the main thread.
            onMainThread = platform::RunLoop::main().isMainThread();
            path = p;
            image = i;
            error = e;
        };
    }
};

class SkinImageCache : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops the shared cache instance and the platform downloader's state, so each test starts
        // from a fresh cache.
        ImageDownloader::resetForTesting();
        platform::net::ImageDownloader::shared().resetForTesting();
        platform::Log::setSink([this](platform::LogLevel, const std::string& line) {
            // Keeps only the retry messages, which the tests count and match by text.
            if (line.find("download image error") != std::string::npos) retryLines.push_back(line);
        });
    }
    void TearDown() override {
        // Removes the sink, whose lambda captures this fixture.
        platform::Log::setSink({});
        ImageDownloader::resetForTesting();
    }
    // Runs the main loop until every fetch has answered, and a little longer so that a second
    // answer would show.
    static bool settle(std::initializer_list<const Fetch*> fetches) {
        // Waits up to 20 s for every listed fetch to have been called at least once.
        bool done = platform::RunLoop::main().runUntil(
            [&] {
                for (auto* f : fetches)
                    if (f->calls == 0) return false;
                return true;
            },
            20.0);
        // Runs 0.05 s longer under a condition that never holds, so a duplicate callback would
        // push calls above 1.
        platform::RunLoop::main().runUntil([] { return false; }, 0.05);
        return done;
    }
    std::vector<std::string> retryLines;
};

TEST_F(SkinImageCache, FirstFetchWritesTheFileAndALaterLaunchReadsItWithoutTheNetwork) {
    gameserver::GameServer server;
    ASSERT_NE(server.start(), 0);
    std::string url = server.baseUrl() + "res/skin1_head.png";
    auto cache = ImageDownloader::sharedDownloader();
    // The cache folder is the data directory's skin folder, and it exists as soon as the instance
    // is created.
    EXPECT_EQ(cache->basePath(), (platform::Directories::data() / "skin").string());
    EXPECT_TRUE(fs::is_directory(cache->basePath()));

    Fetch first;
    cache->downloadImageIfNeed(url, first.callback());
    ASSERT_TRUE(settle({&first}));
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(first.onMainThread);
    ASSERT_TRUE(first.image);
    EXPECT_FALSE(first.error);
    ASSERT_EQ(first.path, cache->imagePathForUrl(url));
    std::string onDisk;
    ASSERT_TRUE(platform::readFile(*first.path, onDisk));
    // The stored file decodes to the same pixels as the image handed to the callback.
    EXPECT_EQ(platform::graphics::decodeImage(onDisk)->rgba, first.image->rgba);

    // The next launch: a new instance, and no server to ask.
    server.stop();
    ImageDownloader::resetForTesting();
    Fetch second;
    ImageDownloader::sharedDownloader()->downloadImageIfNeed(url, second.callback());
    ASSERT_TRUE(settle({&second}));
    EXPECT_EQ(second.calls, 1);
    EXPECT_TRUE(second.onMainThread);
    EXPECT_EQ(second.path, first.path);
    ASSERT_TRUE(second.image);
    EXPECT_EQ(second.image->rgba, first.image->rgba);
    // No retry lines means no download was attempted.
    EXPECT_TRUE(retryLines.empty());
}

// A server whose picture fails `failures` times (HTTP 500) before it is served.
class FlakyPicture {
public:
    // Defaults to a small PNG made by imagetest::pngBytes; the bytes are kept so tests can compare
    // them with the file on disk.
    explicit FlakyPicture(int failures, std::string png = imagetest::pngBytes(2, 3, 10, 20, 30))
        : m_failures(failures), m_png(std::move(png)) {
        // The route matches any single folder name, so url() and hits() can name folders other
        // than skins.
        m_server.routes().Get(R"(/(\w+)/(pic\.png))", [this](const httplib::Request&, httplib::Response& res) {
            // Post-decrement: with failures = 2, the first two requests get 500 and the third gets
            // the PNG.
            if (m_failures-- > 0) {
                res.status = 500;
                return;
            }
            res.set_content(m_png, "image/png");
        });
        m_server.start();
    }
    std::string url(const std::string& folder = "skins") { return m_server.url("/" + folder + "/pic.png"); }
    int hits(const std::string& folder = "skins") { return m_server.hits("/" + folder + "/pic.png"); }
    const std::string& png() const { return m_png; }

private:
    std::atomic<int> m_failures;
    std::string m_png;
    imagetest::Server m_server;
};

TEST_F(SkinImageCache, AServerThatAlwaysFailsGetsFiveAttemptsFourLogLinesAndOneError) {
    // A count of 1000 outlasts any retry budget, so every attempt fails.
    FlakyPicture flaky(1000);
    Fetch f;
    ImageDownloader::sharedDownloader()->downloadImageIfNeed(flaky.url(), f.callback());
    ASSERT_TRUE(settle({&f}));
    EXPECT_EQ(f.calls, 1);
    // Five hits means the first attempt plus four retries. Each retry logs once, with the
    // remaining count running 4, 3, 2, 1 in the message checked below.
    EXPECT_EQ(flaky.hits(), 5);
    ASSERT_EQ(retryLines.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(retryLines[i].find("download image error " + flaky.url() + " , retry --> " + std::to_string(4 - i)),
                  std::string::npos)
            << retryLines[i];
    EXPECT_FALSE(f.path);
    EXPECT_FALSE(f.image);
    ASSERT_TRUE(f.error);
    EXPECT_EQ(f.error->domain, "imagedownloader");
    EXPECT_EQ(f.error->code, 1);
    EXPECT_FALSE(f.error->description.empty());
    // Nothing is written to the URL's path after the download fails.
    EXPECT_FALSE(fs::exists(ImageDownloader::sharedDownloader()->imagePathForUrl(flaky.url())));
}

TEST_F(SkinImageCache, FailingTwiceThenSucceedingTakesThreeAttempts) {
    FlakyPicture flaky(2);
    Fetch f;
    ImageDownloader::sharedDownloader()->downloadImageIfNeed(flaky.url(), f.callback());
    ASSERT_TRUE(settle({&f}));
    EXPECT_EQ(f.calls, 1);
    EXPECT_EQ(flaky.hits(), 3);
    EXPECT_EQ(retryLines.size(), 2u);
    ASSERT_TRUE(f.path);
    EXPECT_TRUE(f.image);
    EXPECT_FALSE(f.error);
    std::string onDisk;
    ASSERT_TRUE(platform::readFile(*f.path, onDisk));
    EXPECT_EQ(onDisk, flaky.png());  // the bytes as served, not re-encoded
}

TEST_F(SkinImageCache, ASingleAttemptCountNeverRetriesOrLogs) {
    FlakyPicture flaky(1000);
    auto cache = ImageDownloader::sharedDownloader();
    Fetch f;
    // downloadImage takes the attempt count and target path directly. With 1, the first 500 ends
    // the fetch with error code 1 and nothing is logged.
    cache->downloadImage(flaky.url(), 1, cache->imagePathForUrl(flaky.url()), f.callback());
    ASSERT_TRUE(settle({&f}));
    EXPECT_EQ(flaky.hits(), 1);
    EXPECT_TRUE(retryLines.empty());
    ASSERT_TRUE(f.error);
    EXPECT_EQ(f.error->code, 1);
}

TEST_F(SkinImageCache, AStorageFailureIsReportedAfterOneAttemptWithTheImage) {
    // A file where the cache folder should be: the folder cannot be made and nothing can be
    // written into it (permissions alone do not stop root, which runs the tests in CI).
    fs::path folder = platform::Directories::data() / "skin";
    // Creates the data directory, then a regular file named skin inside it.
    fs::create_directories(folder.parent_path());
    { std::ofstream(folder) << "in the way"; }
    FlakyPicture flaky(0);
    Fetch f;
    ImageDownloader::sharedDownloader()->downloadImageIfNeed(flaky.url(), f.callback());
    ASSERT_TRUE(settle({&f}));
    EXPECT_EQ(f.calls, 1);
    // A storage failure is not retried: one hit, no retry lines, no path, but the decoded image
    // still comes with error code 2 and its fixed message.
    EXPECT_EQ(flaky.hits(), 1);
    EXPECT_TRUE(retryLines.empty());
    EXPECT_FALSE(f.path);
    EXPECT_TRUE(f.image);
    ASSERT_TRUE(f.error);
    EXPECT_EQ(*f.error, (platform::Error{"imagedownloader", 2, "存储资源失败，请查看存储空间是否已满"}));
}

TEST_F(SkinImageCache, AReadOnlyCacheFolderGivesTheStorageErrorAfterOneAttempt) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    auto cache = ImageDownloader::sharedDownloader();
    // Leaves the owner only read and execute on the cache folder; full rights are restored right
    // after settle so that later tests can clean up.
    fs::permissions(cache->basePath(), fs::perms::owner_read | fs::perms::owner_exec);
    FlakyPicture flaky(0);
    Fetch f;
    cache->downloadImageIfNeed(flaky.url(), f.callback());
    ASSERT_TRUE(settle({&f}));
    fs::permissions(cache->basePath(), fs::perms::owner_all);
    EXPECT_EQ(flaky.hits(), 1);
    ASSERT_TRUE(f.error);
    EXPECT_EQ(f.error->code, 2);
}

TEST_F(SkinImageCache, AFileThatIsNoImageIsDownloadedAgainAndReplaced) {
    FlakyPicture flaky(0);
    auto cache = ImageDownloader::sharedDownloader();
    std::string path = cache->imagePathForUrl(flaky.url());
    // A non-image file already at the URL's path must not count as cached. The URL is fetched once
    // and the file is overwritten with the served bytes.
    ASSERT_TRUE(platform::writeFileAtomically(path, "truncated garbage"));
    Fetch f;
    cache->downloadImageIfNeed(flaky.url(), f.callback());
    ASSERT_TRUE(settle({&f}));
    EXPECT_EQ(flaky.hits(), 1);
    EXPECT_TRUE(f.image);
    std::string onDisk;
    ASSERT_TRUE(platform::readFile(path, onDisk));
    EXPECT_EQ(onDisk, flaky.png());
}

TEST_F(SkinImageCache, ConcurrentFetchesOfOneFileLeaveItWhole) {
    // Large enough that the writes overlap.
    std::string png = imagetest::pngBytes(300, 300, 7, 7, 7);
    FlakyPicture flaky(0, png);
    auto cache = ImageDownloader::sharedDownloader();
    // Eight fetches of one URL start back to back, and each must answer exactly once without
    // error.
    std::vector<Fetch> fetches(8);
    for (auto& f : fetches) cache->downloadImageIfNeed(flaky.url(), f.callback());
    // Uses runUntil directly, because settle takes a fixed list of pointers rather than a vector.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return std::all_of(fetches.begin(), fetches.end(), [](const Fetch& f) { return f.calls == 1; }); },
        20.0));
    for (auto& f : fetches) {
        EXPECT_FALSE(f.error) << f.error->description;
        EXPECT_TRUE(f.image);
    }
    std::string onDisk;
    ASSERT_TRUE(platform::readFile(cache->imagePathForUrl(flaky.url()), onDisk));
    EXPECT_EQ(onDisk, png);
    // No temporary files are left behind.
    int files = 0;
    // Counts every entry in the folder; exactly one means only the final image remains.
    for (auto& entry : fs::directory_iterator(cache->basePath())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(SkinImageCache, EveryUrlGetsItsOwnSafeFileInsideTheFolder) {
    auto cache = ImageDownloader::sharedDownloader();
    // Covers a shared last component, dot names, empty strings, backslashes, a query string, and a
    // 300-character name over the 255-byte file-name limit.
    const std::string urls[] = {
        "http://h/skins/1/head.png",
        "http://h/skins/2/head.png",  // same last component as the one above
        "http://h/skins/..",
        "http://h/skins/.",
        "http://h/",
        "http://h//",
        "",
        "..",
        "http://h/a\\..\\..\\x.png",
        "http://h/pic.png?v=2",
        "http://h/" + std::string(300, 'n') + ".png",
    };
    std::set<std::string> paths;
    for (const auto& url : urls) {
        fs::path path = cache->imagePathForUrl(url);
        // Every file sits directly inside basePath, so no URL leads outside the folder.
        EXPECT_EQ(path.parent_path(), fs::path(cache->basePath())) << url;
        std::string name = path.filename().string();
        EXPECT_NE(name, "..");
        EXPECT_NE(name, ".");
        EXPECT_EQ(name.find('\\'), std::string::npos) << url;
        EXPECT_LE(name.size(), 255u) << url;
        // insert returns false for a duplicate, which would flag two URLs sharing one file.
        EXPECT_TRUE(paths.insert(path.string()).second) << "shared file for " << url;
        EXPECT_EQ(cache->imagePathForUrl(url), path.string()) << "not stable: " << url;
    }
    // Safe names stay readable at the end of the file name.
    EXPECT_TRUE(cache->imagePathForUrl(urls[0]).ends_with("-head.png"));
    EXPECT_TRUE(cache->imagePathForUrl(urls[9]).ends_with("-pic.png?v=2"));
}

// Both URLs end in head.png; a must get red (first channel 255) and b blue (third channel 255),
// from different paths.
TEST_F(SkinImageCache, TwoUrlsEndingAlikeServeTheirOwnPictures) {
    imagetest::Server server;
    std::string red = imagetest::pngBytes(1, 1, 255, 0, 0), blue = imagetest::pngBytes(1, 1, 0, 0, 255);
    server.routes().Get("/a/head.png",
                        [&](const httplib::Request&, httplib::Response& r) { r.set_content(red, "image/png"); });
    server.routes().Get("/b/head.png",
                        [&](const httplib::Request&, httplib::Response& r) { r.set_content(blue, "image/png"); });
    server.start();
    auto cache = ImageDownloader::sharedDownloader();
    Fetch a, b;
    cache->downloadImageIfNeed(server.url("/a/head.png"), a.callback());
    ASSERT_TRUE(settle({&a}));
    cache->downloadImageIfNeed(server.url("/b/head.png"), b.callback());
    ASSERT_TRUE(settle({&b}));
    ASSERT_TRUE(a.image && b.image);
    EXPECT_EQ(a.image->rgba[0], 255);
    EXPECT_EQ(b.image->rgba[2], 255);
    EXPECT_NE(a.path, b.path);
}

TEST_F(SkinImageCache, AFileKeptUnderTheBareLastComponentIsTakenOverByTheFirstUrlThatAsks) {
    imagetest::Server server;
    std::string blue = imagetest::pngBytes(1, 1, 0, 0, 255);
    server.routes().Get("/b/head.png",
                        [&](const httplib::Request&, httplib::Response& r) { r.set_content(blue, "image/png"); });
    server.start();
    auto cache = ImageDownloader::sharedDownloader();
    // legacyPathForUrl maps a URL to basePath plus its bare last component.
    std::string legacy = (fs::path(cache->basePath()) / "head.png").string();
    ASSERT_EQ(cache->legacyPathForUrl(server.url("/a/head.png")), legacy);
    // A red image is placed at the legacy path before any download happens.
    ASSERT_TRUE(platform::writeFileAtomically(legacy, imagetest::pngBytes(1, 1, 255, 0, 0)));

    Fetch a;
    cache->downloadImageIfNeed(server.url("/a/head.png"), a.callback());
    ASSERT_TRUE(settle({&a}));
    ASSERT_TRUE(a.image);
    EXPECT_EQ(a.image->rgba[0], 255);
    // The first URL that asks moves the legacy file to its own hashed path without touching the
    // server.
    EXPECT_EQ(a.path, cache->imagePathForUrl(server.url("/a/head.png")));
    EXPECT_TRUE(fs::exists(*a.path));
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_EQ(server.totalHits(), 0);

    // Another URL with the same last component no longer finds that file: it downloads its own.
    Fetch b;
    cache->downloadImageIfNeed(server.url("/b/head.png"), b.callback());
    ASSERT_TRUE(settle({&b}));
    ASSERT_TRUE(b.image);
    EXPECT_EQ(b.image->rgba[2], 255);
    EXPECT_EQ(server.hits("/b/head.png"), 1);
    // A last component of .., . or nothing gives no legacy path.
    for (const char* bad : {"http://h/..", "http://h/skins/.", ""}) EXPECT_FALSE(cache->legacyPathForUrl(bad)) << bad;
}

TEST_F(SkinImageCache, AUrlEndingInAHashedNameNeverMovesAnotherUrlsFile) {
    imagetest::Server server;
    std::string blue = imagetest::pngBytes(1, 1, 0, 0, 255), red = imagetest::pngBytes(1, 1, 255, 0, 0);
    server.routes().Get("/a/head.png",
                        [&](const httplib::Request&, httplib::Response& r) { r.set_content(blue, "image/png"); });
    server.routes().Get(R"(/x/(.+))",
                        [&](const httplib::Request&, httplib::Response& r) { r.set_content(red, "image/png"); });
    server.start();
    auto cache = ImageDownloader::sharedDownloader();
    Fetch a;
    cache->downloadImageIfNeed(server.url("/a/head.png"), a.callback());
    ASSERT_TRUE(settle({&a}));
    ASSERT_TRUE(a.path);
    const std::string hashed = fs::path(*a.path).filename().string();
    // The hashed file name begins with a 32-character digest, taken here by substr.
    const std::string digest = hashed.substr(0, 32);

    // A URL ending in a hashed name, or in a bare digest, must download its own red picture and
    // leave the existing file in place. In the digest case, a's file is first copied to that name.
    for (const std::string& name : {hashed, digest}) {
        std::error_code ec;
        // For the hashed name no copy is made, so ec stays clear.
        if (name == digest) fs::copy_file(*a.path, fs::path(cache->basePath()) / digest, ec);
        ASSERT_FALSE(ec) << "the first URL's file is still in place";
        Fetch x;
        cache->downloadImageIfNeed(server.url("/x/" + name), x.callback());
        ASSERT_TRUE(settle({&x}));
        ASSERT_TRUE(x.image) << name;
        EXPECT_EQ(x.image->rgba[0], 255) << name << ": downloaded its own picture";
        EXPECT_TRUE(fs::exists(fs::path(cache->basePath()) / name)) << name << " stays where it was";
    }
    // Each of the two names hit the server exactly once.
    EXPECT_EQ(server.hits("/x/" + hashed) + server.hits("/x/" + digest), 2);

    // Names the bare scheme made keep their take-over, even when they start with hex digits.
    const std::string hex(32, 'a'), upper(32, 'A');
    // These still map to a legacy path: hex followed by other text, uppercase hex, 31 hex digits
    // plus -head.png, and a plain name.
    for (const std::string& last : {hex + "x.png", upper, hex.substr(1) + "-head.png", std::string("head.png")})
        EXPECT_EQ(cache->legacyPathForUrl("http://h/" + last), (fs::path(cache->basePath()) / last).string()) << last;
    // Exactly 32 hex digits, alone or followed by -head.png, has the hashed form and gets no
    // legacy path.
    for (const std::string& last : {hex, hex + "-head.png"})
        EXPECT_FALSE(cache->legacyPathForUrl("http://h/" + last)) << last;
}

TEST_F(SkinImageCache, TemporaryFilesOfKilledWritesAreRemovedWhenTheCacheOpens) {
    const fs::path folder = ImageDownloader::sharedDownloader()->basePath();
    // Forks a child that exits at once, then reaps it, giving the pid of a process that is no
    // longer running.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // Temporary names end in .tmp-<pid>-<n>: one file for the dead pid and one for this process.
    const fs::path leftover = folder / ("head.png.tmp-" + std::to_string(child) + "-99");
    const fs::path inFlight = folder / ("head.png.tmp-" + std::to_string(::getpid()) + "-99");
    const fs::path image = folder / "head.png";
    for (const auto& p : {leftover, inFlight, image}) std::ofstream(p) << "x";
    // Creating the instance again runs the cleanup. Only the dead process's temporary file goes;
    // this process's file and the finished image stay.
    ImageDownloader::resetForTesting();
    ImageDownloader::sharedDownloader();
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(inFlight));
    EXPECT_TRUE(fs::exists(image));
    for (const auto& p : {inFlight, image}) fs::remove(p);
}

}  // namespace
