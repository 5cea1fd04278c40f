// The store under requests that arrive at once, as from a client that repeats a tap or a
// network that repeats a request.
#include <latch>
#include <map>
#include <thread>
#include <vector>

#include "tests/tools/gameserver/ServerFixture.h"

namespace gameserver::testing {
namespace {

using GameStoreTest = ServerFixture;

constexpr int kParallelRequests = 20;

// Sends the same request from `count` clients at once; the envelope codes of their replies.
std::map<int64_t, int> sendAtOnce(int port, const std::string& path, const std::string& body, int count) {
    std::vector<int64_t> codes(count, -1);
    std::latch ready(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_tcp_nodelay(true);
            ready.arrive_and_wait();
            codes[i] = ServerFixture::send(client, path, body, "application/x-www-form-urlencoded").code();
        });
    }
    for (auto& t : threads) t.join();
    std::map<int64_t, int> tally;
    for (int64_t code : codes) ++tally[code];
    return tally;
}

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
        {"a user mail claimed", "inbox_api/get_reward",
         as(s, {{"mail_type", "2"}, {"mail_id", std::to_string(userMail)}}), 50},
        {"a public mail claimed", "inbox_api/get_reward",
         as(s, {{"mail_type", "1"}, {"mail_id", std::to_string(publicMail)}}), 50},
    };
    for (const auto& c : cases) {
        const int64_t before = *m_server->coins(s.uid);
        auto tally = sendAtOnce(m_server->port(), c.path, formBody(c.path, c.params), kParallelRequests);
        EXPECT_EQ(tally[200], 1) << c.what;
        EXPECT_EQ(tally[409], kParallelRequests - 1) << c.what << ": the others are told it is done";
        EXPECT_EQ(*m_server->coins(s.uid), before + c.coinChange) << c.what;
    }
    EXPECT_EQ(m_server->userPayload(s.uid)["skin"], json::array({1, 2}));
}

// Reads go on while a writer holds its transaction, and see only what was committed.
TEST_F(GameStoreTest, ReadsAndWritesAtOnceStayConsistent) {
    Session s = visitor();
    ASSERT_TRUE(m_server->setCoins(s.uid, 0));
    const json oneCoin = json::parse(R"([{"type":1,"coin":1}])");
    std::vector<std::string> claims;
    for (int i = 0; i < kParallelRequests; ++i) {
        uint64_t id = m_server->addUserMail(s.uid, "一枚", "", oneCoin, m_server->nowMillis());
        claims.push_back(formBody("inbox_api/get_reward", as(s, {{"mail_type", "2"}, {"mail_id", std::to_string(id)}})));
    }
    const std::string read = formBody("user_api/get_user_info", as(s));
    std::latch ready(2 * kParallelRequests);
    std::vector<int64_t> claimCodes(kParallelRequests, -1);
    std::vector<int64_t> seenCoins(kParallelRequests, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kParallelRequests; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", m_server->port());
            ready.arrive_and_wait();
            claimCodes[i] = send(client, "inbox_api/get_reward", claims[i], "application/x-www-form-urlencoded").code();
        });
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", m_server->port());
            ready.arrive_and_wait();
            Result r = send(client, "user_api/get_user_info", read, "application/x-www-form-urlencoded");
            if (r.code() == 200) seenCoins[i] = r.data()["user_info"].value("coin", int64_t(-1));
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < kParallelRequests; ++i) {
        EXPECT_EQ(claimCodes[i], 200) << i;
        EXPECT_GE(seenCoins[i], 0) << i;
        EXPECT_LE(seenCoins[i], kParallelRequests) << i;
    }
    EXPECT_EQ(*m_server->coins(s.uid), kParallelRequests);
}

}  // namespace
}  // namespace gameserver::testing
