/*
 * Tests FileUploadManager::uploadFile end to end. Each test starts an upload through the shared
 * manager with `upload`, which records every completion into an Outcome. `settle` then runs the
 * main run loop until the first completion arrives, and a little longer so that a duplicate would
 * be counted. Grant requests go through OVHTTPClient, either to a logged-in game server session or
 * to an imagetest::Server whose routes the test sets; tests that point the shared client at such a
 * server reset it afterwards. The checks cover the URL built from the grant, grant errors passed
 * through unchanged, and the generic upload error for bad files, grants and replies.
 */
#include "services/upload/FileUploadManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/Directories.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/platform/ImageDownloaderServer.h"
#include "tests/support/services/FileUploadManagerSession.h"

using nlohmann::json;

namespace {

// calls counts how many times the completion ran, so a test can insist on exactly one. url and
// error hold the arguments of the latest call.
struct Outcome {
    int calls = 0;
    std::optional<std::string> url;
    std::optional<platform::Error> error;
};

// The completion captures o by reference, so o must outlive the run loop passes that deliver it.
// The completion also checks that it runs on the main thread.
void upload(FileUploadManager& manager, const std::string& path, Outcome& o) {
    manager.uploadFile(path, [&o](const std::optional<std::string>& url, const std::optional<platform::Error>& error) {
        EXPECT_TRUE(platform::RunLoop::main().isMainThread());
        ++o.calls;
        o.url = url;
        o.error = error;
    });
}

// Returns whether a completion arrived within 10 seconds. The extra 0.05 s pass with a never-true
// predicate only keeps the loop running, so a late second completion would raise calls and fail
// the calls == 1 checks.
bool settle(const Outcome& o) {
    bool done = platform::RunLoop::main().runUntil([&] { return o.calls > 0; }, 10.0);
    platform::RunLoop::main().runUntil([] { return false; }, 0.05);  // a second call would show here
    return done;
}

// Writes into the current test's private folder, so names such as "a.jpg" reused across tests
// never clash. A failed write is recorded as a test failure, but the path is still returned.
std::string writeFile(const std::string& name, const std::string& bytes) {
    std::string path = (testenv::tempDir() / name).string();
    EXPECT_TRUE(platform::writeFileAtomically(path, bytes));
    return path;
}

// An upload whose grant request fails hands that request's error over unchanged.
void expectGrantFailure(int64_t code, const std::string& text) {
    Outcome o;
    upload(FileUploadManager::sharedManager(), writeFile("a.jpg", "x"), o);
    ASSERT_TRUE(settle(o));
    EXPECT_EQ(o.calls, 1);
    EXPECT_FALSE(o.url);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code, code);
    EXPECT_EQ(o.error->description, text);
}

// The session logs in a visitor first, because the grant request needs a signed-in user. The URL
// is then fetched over HTTP to show that the stored object holds the file's bytes.
TEST(FileUploadManager, UploadsWithAServerGrantAndYieldsAUrlThatServesTheSameBytes) {
    uploadtest::Session session;
    ASSERT_FALSE(session.loginVisitor().empty());
    std::string bytes = imagetest::pngBytes(5, 5, 1, 2, 3);
    std::string path = writeFile("avatar.png", bytes);

    Outcome o;
    upload(FileUploadManager::sharedManager(), path, o);
    ASSERT_TRUE(settle(o));
    EXPECT_EQ(o.calls, 1);
    ASSERT_TRUE(o.url) << (o.error ? o.error->description : "");
    EXPECT_FALSE(o.error);
    auto grant = session.server().lastRequest("config/get_upload_token");
    ASSERT_TRUE(grant);
    // The grant request names the bucket that the upload goes into.
    EXPECT_EQ(grant->params.at("bucket"), "tarnel");
    // The URL is the grant's domain followed by the stored key.
    EXPECT_EQ(o.url->rfind(session.server().baseUrl() + "files/", 0), 0u) << *o.url;

    std::optional<std::string> served;
    platform::net::HttpClient http;
    // Success and failure both fill served, so the wait below ends either way, and an error shows
    // up as a mismatch carrying its description.
    http.GET(
        *o.url, [&](const platform::net::HttpResponse& r) { served = r.body; },
        [&](const platform::Error& e) { served = "error: " + e.description; });
    platform::RunLoop::main().runUntil([&] { return served.has_value(); }, 10.0);
    EXPECT_EQ(served, bytes);
}

TEST(FileUploadManager, ABrokenGrantReplyComesBackAsTheRequestPathsError) {
    uploadtest::Session session;
    ASSERT_FALSE(session.loginVisitor().empty());
    // The local game server answers the next request with a code that is a string instead of a
    // number.
    session.server().misbehaveNext(gameserver::GameServer::Misbehave::CodeAsString);
    // The request path's own error, not the upload error.
    expectGrantFailure(500, "返回代码非数字");
}

TEST(FileUploadManager, AServerRefusalOfTheGrantComesBackWithItsOwnCodeAndMessage) {
    imagetest::Server fake;
    // The grant is refused with a non-200 code. The later check that /upload got no hits shows
    // that a refused grant stops before any upload.
    fake.routes().Post("/config/get_upload_token", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":409,"message":"今日上传次数已满","data":null})", "application/json");
    });
    fake.start();
    // There is no game server session here, so the test points the shared client at the fake
    // server and signs a user in by hand. The reset at the end undoes the base URL.
    OVHTTPClient::sharedClient().setBaseUrl(fake.url("/"));
    AccountManager::setUserWithDict({{"sid", "s"}, {"user_info", {{"uid", "u1"}}}}, true);
    expectGrantFailure(409, "今日上传次数已满");
    EXPECT_EQ(fake.hits("/upload"), 0);
    OVHTTPClient::resetForTesting();
}

TEST(FileUploadManager, AFileThatCannotBeUploadedGivesTheUploadError) {
    uploadtest::Session session;
    ASSERT_FALSE(session.loginVisitor().empty());
    Outcome o;
    // This file is never written, so the upload fails after the grant and the generic upload error
    // comes back.
    upload(FileUploadManager::sharedManager(), (testenv::tempDir() / "missing.jpg").string(), o);
    ASSERT_TRUE(settle(o));
    EXPECT_EQ(o.calls, 1);
    EXPECT_FALSE(o.url);
    EXPECT_EQ(o.error, FileUploadManager::uploadError());
    EXPECT_EQ(o.error->description, "上传失败");
    EXPECT_EQ(o.error->domain, "com.orvane.coiltrek.tarnel");
}

// A storage stand-in and a game server whose replies each case sets, for the replies the local
// game server never gives.
TEST(FileUploadManager, BrokenGrantsAndRepliesFailInsteadOfStoringABrokenUrl) {
    struct Case {
        const char* name;
        json grant;
        std::string uploadReply;
        std::optional<std::string> url;  // nothing: the upload error
    } cases[] = {
        {"ok", {{"token", "t"}, {"domain", "http://cdn.example/"}}, R"({"key":"k1"})", "http://cdn.example/k1"},
        {"domain without slash", {{"token", "t"}, {"domain", "http://cdn"}}, R"({"key":"k1"})", "http://cdnk1"},
        {"no key", {{"token", "t"}, {"domain", "http://cdn/"}}, R"({"hash":"h"})", std::nullopt},
        {"key not text", {{"token", "t"}, {"domain", "http://cdn/"}}, R"({"key":7})", std::nullopt},
        {"reply not json", {{"token", "t"}, {"domain", "http://cdn/"}}, "<html>", std::nullopt},
        {"no domain", {{"token", "t"}}, R"({"key":"k1"})", std::nullopt},
        {"no token", {{"domain", "http://cdn/"}}, R"({"key":"k1"})", std::nullopt},
        {"empty token", {{"token", ""}, {"domain", "http://cdn/"}}, R"({"key":"k1"})", std::nullopt},
        {"grant not an object", json::array({1}), R"({"key":"k1"})", std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh server per case means the routes capture only this case, and uploads counts only
        // this case's requests.
        imagetest::Server fake;
        int uploads = 0;
        fake.routes().Post("/config/get_upload_token", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(json{{"code", 200}, {"message", ""}, {"data", c.grant}}.dump(), "application/json");
        });
        fake.routes().Post("/upload", [&](const httplib::Request& req, httplib::Response& res) {
            ++uploads;
            EXPECT_TRUE(req.is_multipart_form_data());
            res.set_content(c.uploadReply, "application/json");
        });
        fake.start();
        OVHTTPClient::sharedClient().setBaseUrl(fake.url("/"));
        AccountManager::setUserWithDict({{"sid", "s"}, {"user_info", {{"uid", "u1"}}}}, true);

        Outcome o;
        upload(FileUploadManager::sharedManager(), writeFile("a.jpg", "jpeg"), o);
        ASSERT_TRUE(settle(o)) << c.name;
        EXPECT_EQ(o.calls, 1) << c.name;
        EXPECT_EQ(o.url, c.url) << c.name;
        if (!c.url) {
            EXPECT_EQ(o.error, FileUploadManager::uploadError()) << c.name;
        }
        // A grant that cannot make a URL does not spend the token on an upload.
        bool grantUsable = c.grant.is_object() && c.grant.contains("domain") && !c.grant.value("token", "").empty();
        // "no token", "empty token" and "grant not an object" expect no upload at all. "no key",
        // "key not text" and "reply not json" do upload, then fail on the reply.
        EXPECT_EQ(uploads, grantUsable ? 1 : 0) << c.name;
        // Each case is reset, so the next case's setBaseUrl starts from the default client.
        OVHTTPClient::resetForTesting();
    }
}

}  // namespace
