/*
 * Tests the HTTP client and engine against in-process loopback servers whose routes each test
 * defines, with replies checked on the main run loop. LoopbackServer runs an httplib server on its
 * own thread, and ReplyGate holds handlers back so the client side acts first. Outcome collects
 * one request's result through jsonInto and errorInto, and waitFor spins the main RunLoop until it
 * is filled. Pure helpers (percent and form encoding, media types, JSON reply decoding) are
 * checked from tables. Real transfers then cover form posting, overlapping requests, transport
 * failures, redirect limits and cancellation.
 */
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpEngine.h"
#include "platform/net/NetError.h"
#include "tests/platform/net/ReadsAsChinese.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/platform/ClosedPort.h"

using namespace platform;
using namespace platform::net;
using nlohmann::json;

namespace {

// Transfers of one test never complete into the next (registered for the whole program).
[[maybe_unused]] const bool g_resetRegistered = testenv::registerReset([] { HttpEngine::cancelAllIfStarted(); });

// A loopback server with routes given by each test.
class LoopbackServer {
public:
    // Turns off Nagle's algorithm on accepted sockets, so small replies go out at once rather than
    // waiting to be coalesced.
    LoopbackServer() { m_server.set_tcp_nodelay(true); }
    // Stopping here joins the listener thread before m_server is destroyed; stop() does nothing if
    // start() never ran.
    ~LoopbackServer() { stop(); }
    httplib::Server& routes() { return m_server; }
    void start() {
        // Binds before the thread starts, so url() knows m_port as soon as start() returns; the OS
        // picks a free port.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until m_server.stop(), so it gets a thread of its own.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        // A server that was never started, or was already stopped, has nothing to join, so a
        // second stop() from the destructor is harmless.
        if (!m_thread.joinable()) return;
        HttpEngine::cancelAllIfStarted();  // closes kept-alive connections the server would wait for
        // Makes listen_after_bind return, which lets the join below finish.
        m_server.stop();
        m_thread.join();
    }
    // Always the IPv4 loopback with the bound port; path is appended as given, so it should start
    // with a slash.
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    // Stays 0 until start() binds.
    int m_port = 0;
};

// Server handlers wait at it until the test opens it (when it goes, at the latest, or after ten
// seconds), so a reply comes after what the test does first, however slow the machine. Made after
// the server, it opens before the server joins its handlers.
class ReplyGate {
public:
    ~ReplyGate() { open(); }
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        // The flag is set under the lock so no waiter misses it between its check and its sleep;
        // notifying after the lock is released lets woken waiters take it at once.
        m_changed.notify_all();
    }
    // Waits until the gate opens or `until` holds; `until` is read under the gate's lock, and
    // notify() wakes the waiters to read it again.
    void wait(const std::function<bool()>& until = [] { return false; }) {
        std::unique_lock lock(m_mutex);
        // The predicate form rechecks after spurious wakeups; after ten seconds wait returns even
        // with the gate shut, so a handler never blocks forever.
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_open || until(); });
    }
    template <typename F>
    void notify(F&& change) {
        {
            std::lock_guard lock(m_mutex);
            // change runs under the lock, so a waiter's until predicate never sees it half done.
            change();
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Never reset once true, so every later wait() returns at once.
    bool m_open = false;
};

// Outcome of one request, filled on the main thread.
struct Outcome {
    // Set last by whichever callback runs; waitFor polls it.
    bool done = false;
    bool onMainThread = false;
    std::optional<json> reply;
    // Filled only by the raw-bytes callbacks of the GET tests.
    std::optional<HttpResponse> bytes;
    std::optional<Error> error;
};

// The callback keeps a reference to o, so o must outlive the request; it records whether it ran on
// the main thread.
HttpClient::JsonSuccess jsonInto(Outcome& o) {
    return [&o](const json& reply) {
        o.onMainThread = RunLoop::main().isMainThread();
        o.reply = reply;
        o.done = true;
    };
}
HttpClient::Failure errorInto(Outcome& o) {
    return [&o](const Error& e) {
        o.onMainThread = RunLoop::main().isMainThread();
        o.error = e;
        o.done = true;
    };
}
// Pumps the main RunLoop, where callbacks are delivered, until o.done or the timeout; returns
// false on timeout.
bool waitFor(const Outcome& o, double seconds = 5.0) {
    return RunLoop::main().runUntil([&] { return o.done; }, seconds);
}

}  // namespace

// Unreserved characters pass through; every other byte becomes %XX, so a three-byte UTF-8
// character gives three escapes, and empty stays empty.
TEST(FormEncoding, EscapesEverythingButTheUnreservedCharacters) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"AZaz09-._~", "AZaz09-._~"}, {"a b", "a%20b"},    {"&=+", "%26%3D%2B"},
        {"/?#%", "%2F%3F%23%25"},     {"蛇", "%E8%9B%87"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(percentEncode(c.in), c.out) << c.in;
    // Keys and values are escaped separately and then joined with = and &, so an '=' or '&' inside
    // a field cannot split a pair.
    EXPECT_EQ(formEncode({{"k y", "v&w"}, {"n", "="}}), "k%20y=v%26w&n=%3D");
}

// Lowercased, trimmed, and cut at the first ';', so parameters such as charset are dropped.
TEST(HttpClient, MediaTypeDropsParametersAndCase) {
    EXPECT_EQ(HttpClient::mediaType("Application/JSON; charset=utf-8"), "application/json");
    EXPECT_EQ(HttpClient::mediaType(" text/plain "), "text/plain");
    EXPECT_EQ(HttpClient::mediaType(""), "");
}

// Decoding succeeds only for a 2xx status (200, 299 and 204 pass, 302 and 500 fail), a media type
// in types ignoring case and parameters, and a body that parses as a JSON object or array; a bare
// 42 or empty body fails.
TEST(HttpClient, DecodesOnlyGoodStatusAcceptableTypesAndJsonBodies) {
    const std::vector<std::string> types{"application/json", "text/plain"};
    struct Case {
        long status;
        std::string type, body;
        int64_t errorCode;  // 0: decoded
    } cases[] = {
        {200, "application/json", R"({"code":200})", 0},
        {299, "text/plain; charset=utf-8", "[1,2]", 0},
        {204, "APPLICATION/JSON", "{}", 0},
        {500, "application/json", R"({"code":200})", kNetErrorBadStatus},
        {302, "application/json", "{}", kNetErrorBadStatus},
        {200, "text/html", "{}", kNetErrorUnacceptableContent},
        {200, "", "{}", kNetErrorUnacceptableContent},
        {200, "application/json", "not json", kNetErrorNotJson},
        {200, "application/json", "42", kNetErrorNotJson},
        {200, "application/json", "", kNetErrorNotJson},
        // A hostile server's deep nesting is refused before it is built, logged or copied.
        {200, "application/json", R"({"code":200,"data":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
         kNetErrorNotJson},
    };
    for (const auto& c : cases) {
        HttpResponse r;
        r.status = c.status;
        r.contentType = c.type;
        r.body = c.body;
        auto decoded = HttpClient::decodeJsonReply(r, types);
        // Label for failure messages; the body is cut to 40 characters because the nesting case is
        // over 200000 characters long.
        const std::string what = std::to_string(c.status) + " " + c.type + " " + c.body.substr(0, 40);
        if (c.errorCode == 0) {
            EXPECT_TRUE(std::holds_alternative<json>(decoded)) << what;
        } else {
            auto* e = std::get_if<Error>(&decoded);
            ASSERT_NE(e, nullptr) << what;
            EXPECT_EQ(e->domain, kNetErrorDomain);
            EXPECT_EQ(e->code, c.errorCode) << what;
            std::string text = e->description;  // the media type named in it is the server's
            // The Latin media type is removed before the Chinese check; an empty type is skipped
            // because find("") would match at position 0.
            if (auto at = text.find(HttpClient::mediaType(c.type)); !c.type.empty() && at != std::string::npos)
                text.erase(at, HttpClient::mediaType(c.type).size());
            EXPECT_TRUE(nettest::readsAsChinese(text)) << e->description;
        }
    }
}

// The handler parses the form body with httplib's own query parser and echoes every field as JSON,
// so the round trip shows that reserved characters and non-ASCII text survive encoding.
TEST(HttpClient, PostsAFormThatArrivesIntactAndAnswersOnTheMainThread) {
    LoopbackServer server;
    std::string contentType;
    server.routes().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        contentType = req.get_header_value("Content-Type");
        httplib::Params params;
        httplib::detail::parse_query_text(req.body, params);
        json out = json::object();
        for (const auto& [k, v] : params) out[k] = v;
        res.set_content(out.dump(), "application/json; charset=utf-8");
    });
    server.start();

    HttpClient client;
    Outcome o;
    // Spaces, &, =, +, a key made of reserved characters and an empty value, each of which would
    // be misparsed if left unescaped.
    FormFields fields{{"nickname", "蛇王 a&b=c+d"}, {"k&=+", "1"}, {"empty", ""}};
    client.POST(server.url("/echo"), fields, jsonInto(o), errorInto(o));
    ASSERT_TRUE(waitFor(o));
    // On failure, prints the error description instead.
    ASSERT_TRUE(o.reply) << (o.error ? o.error->description : "");
    EXPECT_TRUE(o.onMainThread);
    EXPECT_EQ((*o.reply)["nickname"], "蛇王 a&b=c+d");
    EXPECT_EQ((*o.reply)["k&=+"], "1");
    EXPECT_EQ((*o.reply)["empty"], "");
    EXPECT_EQ(HttpClient::mediaType(contentType), "application/x-www-form-urlencoded");
}

// Twelve POSTs at once; each handler records how many are running in peak and waits until a second
// one has arrived.
TEST(HttpClient, ManyRequestsInFlightAllComplete) {
    LoopbackServer server;
    ReplyGate gate;
    std::atomic<int> concurrent{0}, peak{0};
    server.routes().Post("/slow", [&](const httplib::Request& req, httplib::Response& res) {
        // The read-modify-write on peak happens inside the gate's lock, so overlapping handlers
        // lose no update, and waiting handlers are woken to recheck peak > 1.
        gate.notify([&] { peak = std::max(peak.load(), ++concurrent); });
        // A reply waits for a second transfer to be under way: one by one, the first waits in vain.
        gate.wait([&] { return peak > 1; });
        --concurrent;
        // Echoes the raw form body, so request i answers with "i=<i>".
        res.set_content(json{{"n", req.body}}.dump(), "application/json");
    });
    server.start();

    HttpClient client;
    constexpr int kCount = 12;
    std::vector<Outcome> outcomes(kCount);
    for (int i = 0; i < kCount; ++i)
        client.POST(server.url("/slow"), {{"i", std::to_string(i)}}, jsonInto(outcomes[i]), errorInto(outcomes[i]));
    // All twelve must finish within ten seconds of main-loop time.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done; }); }, 10));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(outcomes[i].reply) << i;
        EXPECT_EQ((*outcomes[i].reply)["n"], "i=" + std::to_string(i));
    }
    EXPECT_GT(peak.load(), 1);  // transfers overlap rather than running one by one
}

// Each URL must fail with its own error code, on the main thread, with a Chinese description.
TEST(HttpClient, TransportFailuresReachTheFailureCallback) {
    LoopbackServer server;
    ReplyGate gate;  // the slow reply waits until the test is over, long after the timeout
    server.routes().Post("/slow", [&](const httplib::Request&, httplib::Response& res) {
        gate.wait();
        res.set_content("{}", "application/json");
    });
    server.routes().Post("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("[" + std::string(5000, ' ') + "]", "application/json");
    });
    server.routes().Post(
        "/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
    server.routes().Post(
        "/to-ftp", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/x"); });
    server.start();

    HttpClient client;
    // A 0.1 s timeout and a 1000-byte limit make the gated /slow and /big fail fast; /big's body
    // is 5002 bytes.
    client.setTimeoutSeconds(0.1);
    client.setMaxResponseBytes(1000);
    struct Case {
        std::string url;
        int64_t code;
    } cases[] = {
        {server.url("/slow"), kNetErrorTimedOut},
        {"http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/", kNetErrorCannotConnect},
        {server.url("/big"), kNetErrorTooLarge},
        {server.url("/to-file"), kNetErrorRedirect},
        {server.url("/to-ftp"), kNetErrorRedirect},
        {"file:///etc/passwd", kNetErrorUnsupportedUrl},
        {"gopher://127.0.0.1/", kNetErrorUnsupportedUrl},
    };
    for (const auto& c : cases) {
        Outcome o;
        // Sends an empty form; only the failure callback is expected.
        client.POST(c.url, {}, jsonInto(o), errorInto(o));
        ASSERT_TRUE(waitFor(o)) << c.url;
        ASSERT_TRUE(o.error) << c.url;
        EXPECT_TRUE(o.onMainThread);
        EXPECT_EQ(o.error->code, c.code) << c.url << ": " << o.error->description;
        EXPECT_TRUE(nettest::readsAsChinese(o.error->description)) << o.error->description;
    }
}

// A GET follows a same-server redirect and delivers raw bytes together with the final URL.
TEST(HttpClient, FollowsHttpRedirectsAndGetsBytes) {
    LoopbackServer server;
    // The length is given explicitly because the bytes contain a NUL, where the const char*
    // constructor would stop; comparing body with it shows binary data arrives whole.
    const std::string png("\x89PNG\r\n\x1a\n\0\1\2", 11);
    server.routes().Get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/img.png"); });
    server.routes().Get("/img.png",
                        [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    server.start();

    HttpClient client;
    client.setMaxRedirects(5);
    Outcome o;
    client.GET(
        server.url("/old"),
        [&](const HttpResponse& r) {
            o.bytes = r;
            o.done = true;
        },
        errorInto(o));
    ASSERT_TRUE(waitFor(o));
    ASSERT_TRUE(o.bytes) << o.error->description;
    EXPECT_EQ(o.bytes->body, png);
    EXPECT_EQ(o.bytes->contentType, "image/png");
    // url reports where the bytes came from after the redirect, not the URL that was asked for.
    EXPECT_EQ(o.bytes->url, server.url("/img.png"));

    // An unrouted path gets httplib's 404, which is reported as a bad status.
    Outcome missing;
    client.GET(
        server.url("/nothing"), [&](const HttpResponse&) { missing.done = true; }, errorInto(missing));
    ASSERT_TRUE(waitFor(missing));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code, kNetErrorBadStatus);
}

// A signed POST is never re-sent to wherever a reply points; GETs follow a few redirects.
TEST(HttpClient, RedirectsAreFollowedOnlyAsFarAsTheClientAllows) {
    // A second server on another port is the redirect target; reachedElsewhere counts every POST
    // that reaches it.
    LoopbackServer elsewhere;
    std::atomic<int> reachedElsewhere{0};
    elsewhere.routes().Post("/steal", [&](const httplib::Request&, httplib::Response& res) {
        ++reachedElsewhere;
        res.set_content(R"({"code":200,"data":{"sid":"theirs"}})", "application/json");
    });
    // Each hop redirects to /hop/<n-1> until 0 serves bytes, so /hop/5 takes exactly five
    // redirects.
    elsewhere.routes().Get(R"(/hop/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        int left = std::stoi(req.matches[1].str());
        if (left == 0)
            res.set_content("bytes", "image/png");
        else
            res.set_redirect("/hop/" + std::to_string(left - 1));
    });
    elsewhere.start();
    LoopbackServer server;
    // One route per redirect status; 307 and 308 keep the method and body when followed, and 301
    // to 303 may turn into GET, yet all of them must be refused for a POST.
    for (int status : {301, 302, 303, 307, 308})
        server.routes().Post("/moved" + std::to_string(status),
                             [&, status](const httplib::Request&, httplib::Response& res) {
                                 // status is captured by value because the loop variable is gone
                                 // before requests arrive.
                                 res.set_redirect(elsewhere.url("/steal"), status);
                             });
    server.start();

    HttpClient client;
    for (int status : {301, 302, 303, 307, 308}) {
        Outcome o;
        client.POST(server.url("/moved" + std::to_string(status)), {{"sid", "mine"}}, jsonInto(o), errorInto(o));
        ASSERT_TRUE(waitFor(o)) << status;
        ASSERT_TRUE(o.error) << status;
        EXPECT_EQ(o.error->code, kNetErrorRedirect) << status;
        EXPECT_TRUE(nettest::readsAsChinese(o.error->description)) << o.error->description;
    }
    // No redirected POST, whatever the status, carried its body to the other server.
    EXPECT_EQ(reachedElsewhere, 0);

    // With five allowed, /hop/5 makes exactly five redirects and succeeds, while /hop/6 needs a
    // sixth and fails with a redirect error.
    client.setMaxRedirects(5);
    struct Case {
        int hops;
        bool fetched;
    } cases[] = {{5, true}, {6, false}};
    for (const auto& c : cases) {
        Outcome o;
        client.GET(
            elsewhere.url("/hop/" + std::to_string(c.hops)),
            [&](const HttpResponse& r) {
                o.bytes = r;
                o.done = true;
            },
            errorInto(o));
        ASSERT_TRUE(waitFor(o)) << c.hops;
        EXPECT_EQ(o.bytes.has_value(), c.fetched) << c.hops;
        if (!c.fetched) {
            ASSERT_TRUE(o.error);
            EXPECT_EQ(o.error->code, kNetErrorRedirect);
        }
    }
}

// Two transfers are cancelled, one by id and one by cancelAll; a third started afterwards shows
// the loop still delivers, and the extra 0.2 s gives any late completion a chance to run before
// calls is checked.
TEST(HttpEngine, CancelledTransfersNeverComplete) {
    LoopbackServer server;
    server.routes().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        // The 100 ms delay keeps both transfers in flight while they are cancelled.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        res.set_content("x", "text/plain");
    });
    server.start();

    int calls = 0;
    HttpRequest r;
    r.url = server.url("/slow");
    uint64_t one = HttpEngine::shared().start(r, [&](const auto&, const auto&) { ++calls; });
    HttpEngine::shared().start(r, [&](const auto&, const auto&) { ++calls; });
    HttpEngine::shared().cancel(one);
    HttpEngine::shared().cancelAll();
    bool late = false;
    HttpEngine::shared().start(r, [&](const auto&, const auto&) { late = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return late; }, 5));
    // The predicate never holds, so this just pumps queued callbacks for 0.2 s.
    RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(calls, 0);
}
