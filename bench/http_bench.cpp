// A signed request and its reply over loopback: from OVHTTPClient through the transfer engine to
// the in-process local game server and back to the callback on the main queue.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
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
        // Lines are still formatted and redacted, as in the app, but not written out.
        platform::Log::setSink([](platform::LogLevel, const std::string&) {});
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

void roundTrip(benchmark::State& state, const std::string& api) {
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

// A small reply.
void BM_SignedRequestShareQrCodeUrl(benchmark::State& state) {
    roundTrip(state, "config/get_share_qr_code_url");
}
// The configuration, the largest reply the game reads.
void BM_SignedRequestConfig(benchmark::State& state) {
    roundTrip(state, "config/config_v3_ios");
}

}  // namespace

BENCHMARK(BM_SignedRequestShareQrCodeUrl)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SignedRequestConfig)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
