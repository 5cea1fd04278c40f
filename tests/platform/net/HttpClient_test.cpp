#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpEngine.h"
#include "platform/net/NetError.h"
#include "tests/platform/net/ClosedPort.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;
using namespace platform::net;
using nlohmann::json;

namespace {

// Transfers of one test never complete into the next (registered for the whole program).
[[maybe_unused]] const bool g_resetRegistered = testenv::registerReset([] { HttpEngine::cancelAllIfStarted(); });

// A loopback server with routes given by each test.
class LoopbackServer {
public:
    LoopbackServer() { m_server.set_tcp_nodelay(true); }
    ~LoopbackServer() { stop(); }
    httplib::Server& routes() { return m_server; }
    void start() {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        if (!m_thread.joinable()) return;
        HttpEngine::cancelAllIfStarted();  // closes kept-alive connections the server would wait for
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// Outcome of one request, filled on the main thread.
struct Outcome {
    bool done = false;
    bool onMainThread = false;
    std::optional<json> reply;
    std::optional<HttpResponse> bytes;
    std::optional<Error> error;
};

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
bool waitFor(const Outcome& o, double seconds = 5.0) {
    return RunLoop::main().runUntil([&] { return o.done; }, seconds);
}

}  // namespace

TEST(FormEncoding, EscapesEverythingButTheUnreservedCharacters) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"AZaz09-._~", "AZaz09-._~"}, {"a b", "a%20b"},    {"&=+", "%26%3D%2B"},
        {"/?#%", "%2F%3F%23%25"},     {"蛇", "%E8%9B%87"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(percentEncode(c.in), c.out) << c.in;
    EXPECT_EQ(formEncode({{"k y", "v&w"}, {"n", "="}}), "k%20y=v%26w&n=%3D");
}

TEST(HttpClient, MediaTypeDropsParametersAndCase) {
    EXPECT_EQ(HttpClient::mediaType("Application/JSON; charset=utf-8"), "application/json");
    EXPECT_EQ(HttpClient::mediaType(" text/plain "), "text/plain");
    EXPECT_EQ(HttpClient::mediaType(""), "");
}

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
    };
    for (const auto& c : cases) {
        HttpResponse r;
        r.status = c.status;
        r.contentType = c.type;
        r.body = c.body;
        auto decoded = HttpClient::decodeJsonReply(r, types);
        if (c.errorCode == 0) {
            EXPECT_TRUE(std::holds_alternative<json>(decoded)) << c.status << " " << c.type << " " << c.body;
        } else {
            auto* e = std::get_if<Error>(&decoded);
            ASSERT_NE(e, nullptr) << c.status << " " << c.type << " " << c.body;
            EXPECT_EQ(e->domain, kNetErrorDomain);
            EXPECT_EQ(e->code, c.errorCode) << c.status << " " << c.type << " " << c.body;
            EXPECT_FALSE(e->description.empty());
        }
    }
}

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
    FormFields fields{{"nickname", "蛇王 a&b=c+d"}, {"k&=+", "1"}, {"empty", ""}};
    client.POST(server.url("/echo"), fields, jsonInto(o), errorInto(o));
    ASSERT_TRUE(waitFor(o));
    ASSERT_TRUE(o.reply) << (o.error ? o.error->description : "");
    EXPECT_TRUE(o.onMainThread);
    EXPECT_EQ((*o.reply)["nickname"], "蛇王 a&b=c+d");
    EXPECT_EQ((*o.reply)["k&=+"], "1");
    EXPECT_EQ((*o.reply)["empty"], "");
    EXPECT_EQ(HttpClient::mediaType(contentType), "application/x-www-form-urlencoded");
}

TEST(HttpClient, ManyRequestsInFlightAllComplete) {
    LoopbackServer server;
    std::atomic<int> concurrent{0}, peak{0};
    server.routes().Post("/slow", [&](const httplib::Request& req, httplib::Response& res) {
        int now = ++concurrent;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        --concurrent;
        res.set_content(json{{"n", req.body}}.dump(), "application/json");
    });
    server.start();

    HttpClient client;
    constexpr int kCount = 12;
    std::vector<Outcome> outcomes(kCount);
    for (int i = 0; i < kCount; ++i)
        client.POST(server.url("/slow"), {{"i", std::to_string(i)}}, jsonInto(outcomes[i]), errorInto(outcomes[i]));
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done; }); }, 10));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(outcomes[i].reply) << i;
        EXPECT_EQ((*outcomes[i].reply)["n"], "i=" + std::to_string(i));
    }
    EXPECT_GT(peak.load(), 1);  // transfers overlap rather than running one by one
}

TEST(HttpClient, TransportFailuresReachTheFailureCallback) {
    LoopbackServer server;
    server.routes().Post("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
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
    client.setTimeoutSeconds(0.1);
    client.setMaxResponseBytes(1000);
    struct Case {
        std::string url;
        int64_t code;
    } cases[] = {
        {server.url("/slow"), kNetErrorTimedOut},
        {"http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/", kNetErrorCannotConnect},
        {server.url("/big"), kNetErrorTooLarge},
        {server.url("/to-file"), kNetErrorUnsupportedUrl},
        {server.url("/to-ftp"), kNetErrorUnsupportedUrl},
        {"file:///etc/passwd", kNetErrorUnsupportedUrl},
        {"gopher://127.0.0.1/", kNetErrorUnsupportedUrl},
    };
    for (const auto& c : cases) {
        Outcome o;
        client.POST(c.url, {}, jsonInto(o), errorInto(o));
        ASSERT_TRUE(waitFor(o)) << c.url;
        ASSERT_TRUE(o.error) << c.url;
        EXPECT_TRUE(o.onMainThread);
        EXPECT_EQ(o.error->code, c.code) << c.url << ": " << o.error->description;
    }
}

TEST(HttpClient, FollowsHttpRedirectsAndGetsBytes) {
    LoopbackServer server;
    const std::string png("\x89PNG\r\n\x1a\n\0\1\2", 11);
    server.routes().Get("/old", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/img.png"); });
    server.routes().Get("/img.png",
                        [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    server.start();

    HttpClient client;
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
    EXPECT_EQ(o.bytes->url, server.url("/img.png"));

    Outcome missing;
    client.GET(
        server.url("/nothing"), [&](const HttpResponse&) { missing.done = true; }, errorInto(missing));
    ASSERT_TRUE(waitFor(missing));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code, kNetErrorBadStatus);
}

TEST(HttpEngine, CancelledTransfersNeverComplete) {
    LoopbackServer server;
    server.routes().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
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
    RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(calls, 0);
}
