#pragma once
// Tests of the request path run against the local game server, started in-process on a free
// loopback port, with the shared client pointed at it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "services/account/AccountManager.h"
#include "services/net/OVHTTPClient.h"
#include "tests/support/TestEnvironment.h"
#include "tools/gameserver/GameServer.h"

namespace nettest {

// What one request delivered: the data of its success callback or the error of its failure.
struct Outcome {
    int successes = 0;
    int failures = 0;
    nlohmann::json data;
    platform::Error error;
    bool onMainThread = true;

    bool done() const { return successes + failures > 0; }
    std::function<void(const nlohmann::json&)> success() {
        return [this](const nlohmann::json& d) {
            onMainThread = onMainThread && platform::RunLoop::main().isMainThread();
            data = d;
            ++successes;
        };
    }
    std::function<void(const platform::Error&)> failure() {
        return [this](const platform::Error& e) {
            onMainThread = onMainThread && platform::RunLoop::main().isMainThread();
            error = e;
            ++failures;
        };
    }
    // Runs the main queue until a callback ran (false after `seconds`).
    bool wait(double seconds = 5.0) {
        return platform::RunLoop::main().runUntil([this] { return done(); }, seconds);
    }
};

// Runs the main queue for a while, for tests that expect nothing to arrive.
inline void runFor(double seconds) {
    platform::RunLoop::main().runUntil([] { return false; }, seconds);
}

class GameServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameserver::Options options;
        options.dataDir = testenv::tempDir() / "gameserver";
        server = std::make_unique<gameserver::GameServer>(options);
        ASSERT_GT(server->start(), 0);
        OVHTTPClient::sharedClient().setBaseUrl(server->baseUrl());
    }
    void TearDown() override {
        OVHTTPClient::resetForTesting();  // drops transfers and kept-alive connections first
        server->stop();
    }

    // Logs a new visitor in and installs the account; returns its "uid".
    std::string loginVisitor() {
        Outcome o;
        SnakeAPIVisitorLogin(o);
        EXPECT_TRUE(o.wait());
        EXPECT_EQ(o.successes, 1) << o.error.description;
        EXPECT_TRUE(AccountManager::setUserWithDict(o.data, true));
        auto user = AccountManager::currentUser();
        return user ? user->userId() : "";
    }

    std::unique_ptr<gameserver::GameServer> server;

private:
    static void SnakeAPIVisitorLogin(Outcome& o) {
        OVHTTPClient::sharedClient().POSTRequestWithAPI("login_api/visitor_login", nullptr, o.success(), o.failure());
    }
};

}  // namespace nettest
