#pragma once
// The local game server with the HTTP client pointed at it and, on request, a visitor logged in
// and installed as the current account.
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/RunLoop.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/net/OVHTTPClient.h"
#include "tools/gameserver/GameServer.h"

namespace uploadtest {

class Session {
public:
    Session() {
        m_server = std::make_unique<gameserver::GameServer>();
        EXPECT_NE(m_server->start(), 0);
        OVHTTPClient::sharedClient().setBaseUrl(m_server->baseUrl());
    }
    ~Session() {
        OVHTTPClient::resetForTesting();
        m_server->stop();
    }
    gameserver::GameServer& server() { return *m_server; }

    // Logs a new visitor in and installs it; returns its uid ("" on failure).
    std::string loginVisitor() {
        bool done = false;
        SnakeAPI::loginApiVisitorLoginSuccess(
            [&](const nlohmann::json& data) {
                AccountManager::setUserWithDict(data, true);
                done = true;
            },
            [&](const platform::Error& e) {
                ADD_FAILURE() << e.description;
                done = true;
            });
        platform::RunLoop::main().runUntil([&] { return done; }, 10.0);
        auto user = AccountManager::currentUser();
        return user ? user->userId() : "";
    }

private:
    std::unique_ptr<gameserver::GameServer> m_server;
};

}  // namespace uploadtest
