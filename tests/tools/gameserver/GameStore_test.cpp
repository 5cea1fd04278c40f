// The store under requests that arrive at once, as from a client that repeats a tap or a
// network that repeats a request.
#include <latch>
#include <map>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "tests/tools/gameserver/ServerFixture.h"
#include "tools/gameserver/Content.h"
#include "tools/gameserver/GameStore.h"

namespace gameserver::testing {
namespace {

constexpr int kParallelRequests = 20;

class GameStoreTest : public ServerFixture {
protected:
    // A client whose connection is open already, so that what it sends next arrives at once
    // (the server's queue of connections still to accept is short).
    std::unique_ptr<httplib::Client> connectedClient() {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", m_server->port());
        client->set_keep_alive(true);
        client->set_tcp_nodelay(true);
        client->set_connection_timeout(10);
        for (int attempt = 0; attempt < 3 && !client->Get("/share"); ++attempt) {
        }
        return client;
    }

    // Sends the same request from `count` clients at once; the envelope codes of their replies.
    std::map<int64_t, int> sendAtOnce(const std::string& path, const std::string& body, int count) {
        std::vector<int64_t> codes(count, -1);
        std::latch ready(count);
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&, i] {
                auto client = connectedClient();
                ready.arrive_and_wait();
                codes[i] = send(*client, path, body, "application/x-www-form-urlencoded").code();
            });
        }
        for (auto& t : threads) t.join();
        std::map<int64_t, int> tally;
        for (int64_t code : codes) ++tally[code];
        return tally;
    }
};

TEST_F(GameStoreTest, APurchaseOrAClaimRequestedManyTimesAtOncePaysOnce) {
    Session s = visitor();
    ASSERT_TRUE(m_server->setCoins(s.uid, 10000));
    const json fiftyCoins = json::parse(R"([{"type":1,"coin":50}])");
    const uint64_t userMail = m_server->addUserMail(s.uid, "补偿", "", fiftyCoins, m_server->nowMillis());
    const uint64_t publicMail = m_server->addPublicMail("活动", "", fiftyCoins, m_server->nowMillis());
    ASSERT_NE(userMail, 0u);
    struct Case {
        const char* what;
        std::string path;
        Params params;
        int64_t coinChange;
    };
    const Case cases[] = {
        {"a skin bought", "skin_api/buy_skin", as(s, {{"skin_id", "2"}}), -300},
        {"another skin bought", "skin_api/buy_skin", as(s, {{"skin_id", "3"}}), -500},
        {"a third skin bought", "skin_api/buy_skin", as(s, {{"skin_id", "4"}}), -800},
        {"a user mail claimed", "inbox_api/get_reward",
         as(s, {{"mail_type", "2"}, {"mail_id", std::to_string(userMail)}}), 50},
        {"a public mail claimed", "inbox_api/get_reward",
         as(s, {{"mail_type", "1"}, {"mail_id", std::to_string(publicMail)}}), 50},
    };
    for (const auto& c : cases) {
        const int64_t before = *m_server->coins(s.uid);
        auto tally = sendAtOnce(c.path, formBody(c.path, c.params), kParallelRequests);
        EXPECT_EQ(tally[200], 1) << c.what;
        EXPECT_EQ(tally[409], kParallelRequests - 1) << c.what << ": the others are told it is done";
        EXPECT_EQ(*m_server->coins(s.uid), before + c.coinChange) << c.what;
    }
    EXPECT_EQ(m_server->userPayload(s.uid)["skin"], json::array({1, 2, 3, 4}));
}

// Reads go on while a writer holds its transaction, and see only what was committed.
TEST_F(GameStoreTest, ReadsAndWritesAtOnceStayConsistent) {
    // Half claims, half reads: each connection holds one of the server's threads while it lasts.
    constexpr int kEach = kParallelRequests / 2;
    Session s = visitor();
    ASSERT_TRUE(m_server->setCoins(s.uid, 0));
    const json oneCoin = json::parse(R"([{"type":1,"coin":1}])");
    std::vector<std::string> claims;
    for (int i = 0; i < kEach; ++i) {
        uint64_t id = m_server->addUserMail(s.uid, "一枚", "", oneCoin, m_server->nowMillis());
        claims.push_back(
            formBody("inbox_api/get_reward", as(s, {{"mail_type", "2"}, {"mail_id", std::to_string(id)}})));
    }
    const std::string read = formBody("user_api/get_user_info", as(s));
    std::latch ready(2 * kEach);
    std::vector<int64_t> claimCodes(kEach, -1);
    std::vector<int64_t> seenCoins(kEach, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kEach; ++i) {
        threads.emplace_back([&, i] {
            auto client = connectedClient();
            ready.arrive_and_wait();
            claimCodes[i] =
                send(*client, "inbox_api/get_reward", claims[i], "application/x-www-form-urlencoded").code();
        });
        threads.emplace_back([&, i] {
            auto client = connectedClient();
            ready.arrive_and_wait();
            Result r = send(*client, "user_api/get_user_info", read, "application/x-www-form-urlencoded");
            if (r.code() == 200) seenCoins[i] = r.data()["user_info"].value("coin", int64_t(-1));
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(claimCodes[i], 200) << i;
        EXPECT_GE(seenCoins[i], 0) << i;
        EXPECT_LE(seenCoins[i], kEach) << i;
    }
    EXPECT_EQ(*m_server->coins(s.uid), kEach);
}

}  // namespace
}  // namespace gameserver::testing

namespace gameserver::testing {
namespace gamestore_test {

// A full disk is said once per episode: not again for each failing request, and again only
// after a write has gone through meanwhile.
TEST(GameStoreDiskTest, AFullDiskIsSaidOncePerEpisode) {
    std::string error;
    auto content = Content::load(testenv::sourceDir() / "resources" / "server", error);
    ASSERT_TRUE(content) << error;
    GameStore store(testenv::tempDir() / "store", std::move(*content), [] { return int64_t(0); });
    std::vector<std::string> lines;
    platform::Log::setSink([&](platform::LogLevel, const std::string& line) {
        if (line.find("is full") != std::string::npos) lines.push_back(line);
    });
    store.noteDiskFull("user_api/update_user_info");
    store.noteDiskFull("an upload");
    EXPECT_EQ(lines.size(), 1u);
    Params none;
    EXPECT_EQ(store.handle("login_api/visitor_login", none, "http://127.0.0.1:1/").code, 200);
    store.noteDiskFull("an upload");
    platform::Log::setSink({});
    EXPECT_EQ(lines.size(), 2u);
}

}  // namespace gamestore_test
}  // namespace gameserver::testing
