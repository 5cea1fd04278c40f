// A signed request and its reply over loopback: from OVHTTPClient through the transfer engine to
// the in-process local game server and back to the callback on the main queue, beside the
// anchor: one libcurl easy handle kept alive, posting the same signed body to the same server
// and reading the reply into a string, all on the calling thread.
#include <curl/curl.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "bench/SideBySide.h"
#include "platform/foundation/Directories.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpEngine.h"
#include "services/net/OVHTTPClient.h"
#include "tools/gameserver/GameServer.h"

namespace {

struct Fixture {
    Fixture() {
        platform::RunLoop::main().bindToCurrentThread();
        root = std::filesystem::temp_directory_path() / ("coiltrek-http-bench-" + std::to_string(::getpid()));
        platform::Directories::setRootForTesting(root);
        gameserver::Options options;
        options.dataDir = root / "gameserver";
        server = std::make_unique<gameserver::GameServer>(options);
        server->start();
        OVHTTPClient::sharedClient().setBaseUrl(server->baseUrl());
        // Nobody reads the lines here, as in a build that logs warnings and errors only.
        platform::Log::setSink([](platform::LogLevel, const std::string&) {});
        platform::Log::setMinimumLevel(platform::LogLevel::Warning);
    }
    ~Fixture() {
        platform::net::HttpEngine::cancelAllIfStarted();
        server->stop();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    std::unique_ptr<gameserver::GameServer> server;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

size_t appendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void rawLibcurl(benchmark::State& state, const std::string& api) {
    const std::string url = fixture().server->baseUrl() + api;
    const nlohmann::json params = OVHTTPClient::sharedClient().signedParameters(api, nullptr);
    platform::net::FormFields fields;
    for (const auto& [key, value] : params.items()) fields.emplace_back(key, OVHTTPClient::parameterText(value));
    const std::string body = platform::net::formEncode(fields);

    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    headers = curl_slist_append(headers, "Expect:");
    std::string reply;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    int64_t failures = 0;
    for (auto _ : state) {
        reply.clear();
        long status = 0;
        if (curl_easy_perform(easy) != CURLE_OK ||
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200 ||
            reply.find("\"code\":200") == std::string::npos)
            ++failures;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    state.counters["reply_bytes"] = double(reply.size());
    if (failures) state.SkipWithError("requests failed");
}

void client(benchmark::State& state, const std::string& api) {
    fixture();
    auto& loop = platform::RunLoop::main();
    int64_t failures = 0;
    for (auto _ : state) {
        bool done = false;
        OVHTTPClient::sharedClient().POSTRequestWithAPI(
            api, nullptr, [&](const nlohmann::json&) { done = true; },
            [&](const platform::Error&) {
                ++failures;
                done = true;
            });
        loop.runUntil([&] { return done; }, 10.0);
    }
    if (failures) state.SkipWithError("requests failed");
}

// A mail list of about 6 MB (one public mail with a long text) for a visitor of its own: the
// reply whose log line once cost tenths of a second on the main thread.
struct LargeReply {
    nlohmann::json params;
};

const LargeReply& largeReply() {
    static LargeReply r = [] {
        fixture();
        nlohmann::json login;
        bool done = false;
        OVHTTPClient::sharedClient().POSTRequestWithAPI(
            "login_api/visitor_login", nullptr,
            [&](const nlohmann::json& data) {
                login = data;
                done = true;
            },
            [&](const platform::Error&) { done = true; });
        platform::RunLoop::main().runUntil([&] { return done; }, 10.0);
        const std::string uid = platform::jsonutil::stringValue(login["user_info"]["uid"]);
        fixture().server->addPublicMail("long", std::string(6'000'000, 'q'), nlohmann::json::array(),
                                        uint64_t(fixture().server->nowMillis()));
        return LargeReply{{{"uid", uid}, {"sid", login["sid"]}, {"public_mail_time", 0}}};
    }();
    return r;
}

// The mail-list request with the 6 MB reply. `logged`: the success line is written (to a sink
// that drops it), as in a build that logs everything, after 300 earlier requests have each been
// signed; otherwise nothing of the reply is logged, the anchor.
void largeReplyRequest(benchmark::State& state, bool logged) {
    const LargeReply& r = largeReply();
    auto& loop = platform::RunLoop::main();
    auto request = [&](const std::string& api, const nlohmann::json& params) {
        bool done = false, failed = false;
        OVHTTPClient::sharedClient().POSTRequestWithAPI(
            api, params, [&](const nlohmann::json&) { done = true; },
            [&](const platform::Error&) { done = failed = true; });
        loop.runUntil([&] { return done; }, 30.0);
        return !failed;
    };
    if (logged) {
        static const bool warmedUp = [&] {
            for (int i = 0; i < 300; ++i) request("config/get_share_qr_code_url", nullptr);
            return true;
        }();
        (void)warmedUp;
        platform::Log::setMinimumLevel(platform::LogLevel::Debug);
    }
    int64_t failures = 0;
    for (auto _ : state)
        if (!request("inbox_api/get_mail_list", r.params)) ++failures;
    platform::Log::setMinimumLevel(platform::LogLevel::Warning);
    state.counters["secrets"] = double(platform::Log::secretCount());
    if (failures) state.SkipWithError("requests failed");
}

void addGroup(const std::string& name, const std::string& api) {
    sidebyside::add({name,
                     {{"raw_libcurl", [api](benchmark::State& s) { rawLibcurl(s, api); }},
                      {"OVHTTPClient", [api](benchmark::State& s) { client(s, api); }}},
                     9,
                     "",
                     false,
                     [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond)->MinTime(0.2); }});
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // A small reply (about 100 B).
    addGroup("SignedRequestShareQrCodeUrl", "config/get_share_qr_code_url");
    // The configuration, the largest reply the game reads (about 5.5 kB).
    addGroup("SignedRequestConfig", "config/config_v3_ios");
    // A mail list of about 6 MB, with and without its success line.
    sidebyside::add({"LargeReplyLogged",
                     {{"not_logged", [](benchmark::State& s) { largeReplyRequest(s, false); }},
                      {"logged_after_300_requests", [](benchmark::State& s) { largeReplyRequest(s, true); }}},
                     5,
                     "",
                     true,  // the main thread's own time: the server's and the transfer's run elsewhere
                     [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.5); }});
    return sidebyside::run(argc, argv);
}
