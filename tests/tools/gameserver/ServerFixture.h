#pragma once
// A game server on a free loopback port and a plain HTTP client that speaks to it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include "platform/net/FormEncoding.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "tests/support/TestEnvironment.h"
#include "tools/gameserver/GameServer.h"
#include "tools/gameserver/RequestSigning.h"

namespace gameserver::testing {

using nlohmann::json;

// A blocking connection to the server on loopback; -1 when it cannot connect.
inline int connectTo(int port, int receiveBuffer = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends all of `bytes` on a socket; false once the peer is gone.
inline bool sendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

struct Session {
    std::string uid, sid;
};

struct Result {
    int status = 0;
    std::string contentType;
    std::string body;
    json envelope;  // null when the body is no JSON
    int64_t code() const { return envelope.is_object() ? envelope.value("code", int64_t(-1)) : -1; }
    const json& data() const { return platform::jsonutil::member(envelope, "data"); }
    std::string message() const { return envelope.is_object() ? envelope.value("message", std::string()) : ""; }
};

// The form body of a request, signed unless `snake_sign` is already set.
inline std::string formBody(const std::string& path, Params params) {
    if (!params.count("snake_sign"))
        params["snake_sign"] = GameServer::signature(services::kDefaultSigningKey, path, params);
    std::string body;
    for (const auto& [k, v] : params)
        body += (body.empty() ? "" : "&") + platform::net::percentEncode(k) + "=" + platform::net::percentEncode(v);
    return body;
}

class ServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Options options;
        options.dataDir = testenv::tempDir() / "server";
        startServer(options);
    }

    void startServer(const Options& options) {
        m_client.reset();
        m_server.reset();
        m_server = std::make_unique<GameServer>(options);
        ASSERT_NE(m_server->start(), 0);
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_server->port());
        m_client->set_tcp_nodelay(true);
    }

    // The parameters every request of the game carries.
    static Params common() {
        return {{"device_id", "DEV-1"}, {"version", "1.0.0"},  {"platform", "1"},
                {"market", "apple"},    {"push_channel", "1"}, {"push_id", ""}};
    }
    static Params as(const Session& s, Params extra = {}) {
        Params p = common();
        p["uid"] = s.uid;
        p["sid"] = s.sid;
        for (auto& [k, v] : extra) p[k] = v;
        return p;
    }

    // Posts a form body; signs it unless `snake_sign` is already set.
    Result post(const std::string& path, Params params,
                const std::string& contentType = "application/x-www-form-urlencoded") {
        return send(path, formBody(path, std::move(params)), contentType);
    }

    Result send(const std::string& path, const std::string& body, const std::string& contentType) {
        return send(*m_client, path, body, contentType);
    }
    // The same through another client, for requests from several threads.
    static Result send(httplib::Client& client, const std::string& path, const std::string& body,
                       const std::string& contentType) {
        Result r;
        auto res = client.Post(("/" + path).c_str(), body, contentType.c_str());
        if (!res) return r;
        r.status = res->status;
        r.contentType = res->get_header_value("Content-Type");
        r.body = res->body;
        r.envelope = platform::jsonutil::parse(res->body).value_or(json());
        return r;
    }

    Result get(const std::string& urlPath) {
        Result r;
        auto res = m_client->Get(urlPath.c_str());
        if (!res) return r;
        r.status = res->status;
        r.contentType = res->get_header_value("Content-Type");
        r.body = res->body;
        return r;
    }

    // The path part of one of the server's URLs.
    std::string pathOf(const std::string& url) const {
        const std::string base = m_server->baseUrl();
        EXPECT_EQ(url.rfind(base, 0), 0u) << url;
        return url.substr(base.size() - 1);
    }

    Session visitor() {
        Result r = post("login_api/visitor_login", common());
        EXPECT_EQ(r.code(), 200) << r.body;
        return {r.data()["user_info"].value("uid", ""), r.data().value("sid", "")};
    }

    std::unique_ptr<GameServer> m_server;
    std::unique_ptr<httplib::Client> m_client;
};

}  // namespace gameserver::testing
