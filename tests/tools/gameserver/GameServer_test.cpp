/*
 * Exercises the game server over HTTP the way a client would: signed form posts, refusals for
 * malformed input, slow and trickling connections, one-shot misbehaviours armed through
 * misbehaveNext, static pictures and pages, and state that lasts across restarts. The ProtocolTest
 * cases use the ServerFixture helpers (common, as, visitor, post, send, get) against the fixture's
 * running server, and some replace it through startServer with their own Options. The lifecycle
 * tests build GameServer directly and rely on start() returning the bound port, or 0 when it
 * cannot start. The program tests run the real binary through ChildServer, read its port from its
 * first stdout line, talk to it with programPost, and then stop or kill it.
 */
#include "tools/gameserver/GameServer.h"
#include "platform/net/FormEncoding.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/foundation/Directories.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "tests/tools/gameserver/ServerFixture.h"

// Declared so that ChildServer can copy the test's own environment into the child's envp before
// appending the extra variables.
extern char** environ;

namespace gameserver::testing {
namespace {

using Misbehave = GameServer::Misbehave;

using ProtocolTest = ServerFixture;

// A correctly signed request is answered first, with code 200 and at least eight skins. Refusals
// still come back as HTTP 200 with envelope code 403 and null data, so only r.code(), not
// r.status, tells them apart.
TEST_F(ProtocolTest, SignedRequestsAreAnsweredAndBadSignaturesRefused) {
    Params good = common();
    Result ok = post("config/config_v3_ios", good);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(ok.code(), 200);
    EXPECT_GE(ok.data()["skins"].size(), 8u);

    struct Case {
        const char* what;
        std::string signature;
    };
    // Each case breaks the signature in one way: absent, made with another key, made with the
    // right key for another path (so the path is part of what is signed), or not base64 at all.
    const Case cases[] = {
        {"missing", ""},
        {"signed with another key",
         GameServer::signature("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA&", "config/config_v3_ios", good)},
        {"signed for another path",
         GameServer::signature(services::kDefaultSigningKey, "config/get_share_qr_code_url", good)},
        {"not base64", "@@@"},
    };
    for (const auto& c : cases) {
        // A copy of the good parameters, so that snake_sign is the only value that differs.
        Params p = good;
        p["snake_sign"] = c.signature;
        Result r = post("config/config_v3_ios", p);
        EXPECT_EQ(r.status, 200) << c.what;
        EXPECT_EQ(r.code(), 403) << c.what;
        EXPECT_EQ(r.message(), "签名校验失败") << c.what;
        EXPECT_TRUE(r.data().is_null()) << c.what;
    }
    // A value changed after signing.
    Params tampered = good;
    // The signature is taken over the parameters before market changes, so the 403 shows that
    // every parameter is covered and not just the path.
    tampered["snake_sign"] = GameServer::signature(services::kDefaultSigningKey, "config/config_v3_ios", good);
    tampered["market"] = "elsewhere";
    EXPECT_EQ(post("config/config_v3_ios", tampered).code(), 403);
}

// The nickname mixes non-ASCII text with &, =, + and %, which would split the form or decode
// wrongly unless percent-encoded. It must match exactly in the recorded request and in the stored
// user payload.
TEST_F(ProtocolTest, SpecialAndNonAsciiValuesArriveIntactAndVerify) {
    Session s = visitor();
    const std::string nickname = "蛇王 a&b=c+d%";
    Result r = post("user_api/update_user_info", as(s, {{"nickname", nickname}}));
    ASSERT_EQ(r.code(), 200) << r.body;
    // Checked before it is dereferenced, because no request to this path may have been recorded.
    auto recorded = m_server->lastRequest("user_api/update_user_info");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->params.at("nickname"), nickname);
    EXPECT_EQ(recorded->contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(m_server->userPayload(s.uid)["user_info"]["nickname"], nickname);
}

// The form body is built by hand so that each case can pair any body with any content type, which
// post() does not allow.
TEST_F(ProtocolTest, MalformedRequestsGetClearRefusals) {
    Params p = common();
    p["snake_sign"] = GameServer::signature(services::kDefaultSigningKey, "config/config_v3_ios", p);
    std::string body;
    // Each key and value is percent-encoded and the pairs are joined with &, with no separator
    // before the first pair.
    for (const auto& [k, v] : p)
        body += (body.empty() ? "" : "&") + platform::net::percentEncode(k) + "=" + platform::net::percentEncode(v);

    struct Case {
        const char* what;
        std::string path, body, contentType;
        int status;
        int64_t code;
    };
    // A charset parameter on the form content type is still accepted. A key sent twice (market is
    // already in body) and a %zz escape are both refused with 400. About 9 KiB of padding is over
    // the body limit, so HTTP status and envelope code are both 413.
    const Case cases[] = {
        {"form with a charset", "config/config_v3_ios", body, "application/x-www-form-urlencoded; charset=utf-8", 200,
         200},
        {"JSON body", "config/config_v3_ios", R"({"a":1})", "application/json", 200, 400},
        {"key given twice", "config/config_v3_ios", body + "&market=x", "application/x-www-form-urlencoded", 200, 400},
        {"bad escape", "config/config_v3_ios", body + "&x=%zz", "application/x-www-form-urlencoded", 200, 400},
        // cpp-httplib refuses this one itself; the reply is still an envelope the client can show.
        {"too large", "config/config_v3_ios", body + "&pad=" + std::string(9 * 1024, 'a'),
         "application/x-www-form-urlencoded", 413, 413},
        {"unknown endpoint", "config/nothing_here", body, "application/x-www-form-urlencoded", 404, 404},
    };
    for (const auto& c : cases) {
        // send posts the raw body unchanged; r.status is the HTTP status, and r.code() is the code
        // inside the JSON envelope.
        Result r = send(c.path, c.body, c.contentType);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.code(), c.code) << c.what << ": " << r.body;
        // Every refusal must carry a message the client can show.
        if (c.code != 200) {
            EXPECT_FALSE(r.message().empty()) << c.what;
        }
    }
}

// Each case must fail with envelope code 400 and a message that names the one parameter at fault,
// checked word for word.
TEST_F(ProtocolTest, MissingOrMalformedParametersAreNamed) {
    Session s = visitor();
    struct Case {
        std::string path;
        Params params;
        std::string message;
    };
    const Case cases[] = {
        {"user_api/get_user_info", common(), "缺少参数：uid"},
        {"user_api/get_user_info",
         [&] {
             Params p = common();
             p["uid"] = s.uid;
             return p;
         }(),
         "缺少参数：sid"},
        {"skin_api/buy_skin", as(s), "缺少参数：skin_id"},
        {"skin_api/buy_skin", as(s, {{"skin_id", "2x"}}), "参数错误：skin_id"},
        {"top_list_v2/update_score", as(s, {{"kill", "1"}, {"length", "50"}, {"game_mode", "3"}}),
         "参数错误：game_mode"},
        {"top_list_v2/update_score", as(s, {{"kill", "-1"}, {"length", "50"}, {"game_mode", "1"}}), "参数错误：kill"},
        {"inbox_api/get_mail_list", as(s, {{"public_mail_time", "-5"}}), "参数错误：public_mail_time"},
        {"login_api/bind", as(s, {{"inherit", "2"}}), "参数错误：inherit"},
        // Scores beyond 2^53 - 1, which the client cannot hold exactly.
        {"top_list_v2/update_score", as(s, {{"kill", "9007199254740992"}, {"length", "50"}, {"game_mode", "1"}}),
         "参数错误：kill"},
        {"top_list_v2/update_score", as(s, {{"kill", "1"}, {"length", "9223372036854775807"}, {"game_mode", "1"}}),
         "参数错误：length"},
        // Text that is not readable: a NUL byte, invalid UTF-8, in a value or in a name.
        {"user_api/update_user_info", as(s, {{"nickname", std::string("蛇\0王", 7)}}),
         "参数错误：nickname含有空字符或无效的UTF-8编码"},
        {"user_api/update_user_info", as(s, {{"nickname", "\xC3\x28"}}),
         "参数错误：nickname含有空字符或无效的UTF-8编码"},
        {"user_api/update_user_info", as(s, {{"nickname", "ok"}, {"\xFF", "x"}}),
         "参数错误：参数名含有空字符或无效的UTF-8编码"},
        {"user_api/update_user_info", as(s, {{"headimgurl", "http://a/\xED\xA0\x80"}}),
         "参数错误：headimgurl含有空字符或无效的UTF-8编码"},
    };
    for (const auto& c : cases) {
        Result r = post(c.path, c.params);
        EXPECT_EQ(r.code(), 400) << c.path;
        EXPECT_EQ(r.message(), c.message) << c.path;
    }
    // After every refusal the stored nickname holds no NUL, so none of the refused updates were
    // written.
    EXPECT_EQ(m_server->userPayload(s.uid)["user_info"]["nickname"].get<std::string>().find('\0'), std::string::npos)
        << "nothing refused is stored";
    // 9007199254740991 is 2^53 - 1, the limit named above; it is accepted for both kill and
    // length.
    EXPECT_EQ(post("top_list_v2/update_score",
                   as(s, {{"kill", "9007199254740991"}, {"length", "9007199254740991"}, {"game_mode", "1"}}))
                  .code(),
              200)
        << "the largest exact score is kept";
}

// A connection that has sent part of a request, as a slow or hostile client leaves it.
int openSlowConnection(int port) {
    // connectTo is a fixture helper; a negative result is passed back as -1, which the callers
    // assert against.
    const int fd = connectTo(port);
    if (fd < 0) return -1;
    // The headers never get their closing blank line, so the server has to keep waiting for the
    // rest of the request.
    const std::string partial = "POST /config/config_v3_ios HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    (void)::send(fd, partial.data(), partial.size(), MSG_NOSIGNAL);
    return fd;
}

// Clients that send their request slowly, and keep-alive clients between requests, must not
// keep others waiting.
TEST_F(ProtocolTest, SlowAndKeepAliveClientsDoNotStarveOthers) {
    // A long deadline keeps the slow connections open for the whole test.
    Options options;
    // Replaces the fixture's server with one whose 30 s request deadline outlasts the test.
    options.dataDir = testenv::tempDir() / "server";
    options.requestDeadlineMillis = 30000;
    startServer(options);
    std::vector<int> slow;
    // Forty half-sent requests are held open for the rest of the test.
    for (int i = 0; i < 40; ++i) {
        slow.push_back(openSlowConnection(m_server->port()));
        ASSERT_GE(slow.back(), 0);
        // The server takes connections one by one; a burst would overflow its short listen queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Params p = common();
    p["snake_sign"] = GameServer::signature(services::kDefaultSigningKey, "config/config_v3_ios", p);
    std::string body;
    for (const auto& [k, v] : p)
        body += (body.empty() ? "" : "&") + platform::net::percentEncode(k) + "=" + platform::net::percentEncode(v);

    const auto started = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<httplib::Client>> keepAlive;
    // Fifty separate keep-alive clients each get one answer and then leave their connection idle.
    // If idle connections tied up the server, later requests would stall.
    for (int i = 0; i < 50; ++i) {
        keepAlive.push_back(std::make_unique<httplib::Client>("127.0.0.1", m_server->port()));
        keepAlive.back()->set_keep_alive(true);
        auto res = keepAlive.back()->Post("/config/config_v3_ios", body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(res) << i;
        EXPECT_EQ(res->status, 200) << i;
    }
    // A fresh request, made after all 90 open connections, must still be answered.
    EXPECT_EQ(post("config/config_v3_ios", common()).code(), 200);
    // Far below the read timeout: nobody waited for a slow connection to be let go.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // Closed only after the timing check, so the slow connections are open for the whole test.
    for (int fd : slow) ::close(fd);
}

// Clients that send their request a byte at a time, more of them than the server has workers:
// each is cut at its request's deadline, and meanwhile a normal client is answered at once.
TEST_F(ProtocolTest, TricklingClientsAreCutAtTheirDeadlineAndStarveNobody) {
    // The 2500 ms deadline sets both the server option and the bounds checked at the end.
    constexpr auto kDeadline = std::chrono::milliseconds(2500);
    Options options;
    options.dataDir = testenv::tempDir() / "server";
    options.requestDeadlineMillis = static_cast<int>(kDeadline.count());
    startServer(options);
    // 160 connections, each cut separately at its own deadline.
    constexpr int kTricklers = 160;
    // Headers that never end: one byte every 100 ms would last far beyond the deadline.
    const std::string request =
        "POST /config/config_v3_ios HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(200, 'a');
    // Loopback address and the server's port, shared by every trickler's connect.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_server->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct Trickler {
        int fd = -1;
        size_t sent = 0;
        std::chrono::steady_clock::time_point firstByte, cut;
        std::string reply;
    };
    // Default members: fd -1, nothing sent, and zero time points, where a zero cut means the
    // connection is still open.
    std::vector<Trickler> tricklers(kTricklers);
    for (auto& t : tricklers) {
        // Not blocking: a server that cannot take them all at once must not stall the test.
        t.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(t.fd, 0);
        int rc = ::connect(t.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // A non-blocking connect may still be in progress; a send that fails before it completes
        // is simply tried again on the next pass.
        ASSERT_TRUE(rc == 0 || errno == EINPROGRESS);
    }
    // Atomic because the trickle thread increments it while the main thread reads it.
    std::atomic<int> cut{0};
    const auto started = std::chrono::steady_clock::now();
    std::thread trickle([&] {
        // The loop ends once every connection is cut, or after 4 × 2500 ms = 10 s, so a server
        // that never cuts cannot hang the test.
        while (cut < kTricklers && std::chrono::steady_clock::now() - started < 4 * kDeadline) {
            for (auto& t : tricklers) {
                // A non-zero cut time means the connection was already seen as cut, so it is
                // skipped.
                if (t.cut != std::chrono::steady_clock::time_point()) continue;
                pollfd p{t.fd, POLLIN, 0};
                // Readable only after the first byte has been sent; this means either a reply or a
                // close (recv returns 0). Both count as the cut, and the bytes are kept only when
                // a reply came.
                if (t.sent > 0 && ::poll(&p, 1, 0) == 1) {
                    char buffer[512];
                    ssize_t n = ::recv(t.fd, buffer, sizeof buffer, 0);
                    if (n > 0) t.reply.assign(buffer, static_cast<size_t>(n));
                    t.cut = std::chrono::steady_clock::now();
                    ++cut;
                    continue;
                }
                // At most one byte per connection per pass. MSG_DONTWAIT makes a full buffer or a
                // still-connecting socket just skip this pass. The post-increment stamps firstByte
                // only on the first byte that succeeds.
                if (t.sent < request.size() && ::send(t.fd, &request[t.sent], 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
                    if (t.sent++ == 0) t.firstByte = std::chrono::steady_clock::now();
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // 300 ms lets the trickle thread send first bytes before the normal client asks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto asked = std::chrono::steady_clock::now();
    Result answered = post("config/config_v3_ios", common());
    const auto answerTook = std::chrono::steady_clock::now() - asked;
    // Read right after the answer, before the join, so it shows how many connections had been cut
    // by then.
    const int cutWhenAnswered = cut;
    trickle.join();
    EXPECT_EQ(answered.code(), 200);
    EXPECT_EQ(cutWhenAnswered, 0) << "the normal client was answered while the slow ones were still sending";
    // Well under the deadline: the answer did not wait for any trickler to be cut.
    EXPECT_LT(answerTook, kDeadline / 2);
    EXPECT_EQ(cut, kTricklers);
    for (const auto& t : tricklers) {
        if (t.cut != std::chrono::steady_clock::time_point()) {
            // Measured from the first byte sent. The lower bound allows 200 ms of slack, and the
            // upper bound allows 2 s, which also covers the 100 ms passes of the loop.
            EXPECT_GE(t.cut - t.firstByte, kDeadline - std::chrono::milliseconds(200));
            EXPECT_LT(t.cut - t.firstByte, kDeadline + std::chrono::seconds(2));
            if (!t.reply.empty()) {
                // rfind with position 0 is a prefix test: any reply has to begin with the 408
                // status line.
                EXPECT_EQ(t.reply.rfind("HTTP/1.1 408", 0), 0u) << t.reply;
            }
        }
        ::close(t.fd);
    }
}

TEST_F(ProtocolTest, AnUnfinishedRequestIsGivenUpSoon) {
    // Uses the fixture's server and its default deadline, not the long one set in the tests above.
    int fd = openSlowConnection(m_server->port());
    ASSERT_GE(fd, 0);
    timeval wait{4, 0};
    // A 4 s receive timeout. A recv that times out returns -1 and fails the check below; a reply
    // or a close returns 0 or more.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const auto started = std::chrono::steady_clock::now();
    char buffer[512];
    EXPECT_GE(::recv(fd, buffer, sizeof buffer, 0), 0) << "the server gives up on the request";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    ::close(fd);
}

// An empty body means the real reply is expected, with only the status or content type changed by
// the misbehaviour.
TEST_F(ProtocolTest, EachMisbehaviourAnswersAsAsked) {
    struct Case {
        Misbehave how;
        int status;
        std::string contentType;
        std::string body;  // empty: the real reply
    };
    const std::string json = "application/json; charset=utf-8";
    const Case cases[] = {
        {Misbehave::Http500, 500, json, R"({"code":200,"data":{},"message":""})"},
        {Misbehave::NotJson, 200, json, "<html><body>not json</body></html>"},
        {Misbehave::JsonArray, 200, json, "[1,2]"},
        {Misbehave::CodeAsString, 200, json, R"({"code":"200","message":"","data":{}})"},
        {Misbehave::NoData, 200, json, R"({"code":200,"message":""})"},
        {Misbehave::Refused, 200, json, R"({"code":403,"data":null,"message":"操作被拒绝"})"},
        {Misbehave::PlainText, 200, "text/plain; charset=utf-8", ""},
        {Misbehave::Html, 200, "text/html; charset=utf-8", ""},
    };
    for (const auto& c : cases) {
        // Armed for the next reply only; the check at the end of the loop confirms it does not
        // last longer.
        m_server->misbehaveNext(c.how);
        Result r = post("config/config_v3_ios", common());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.contentType, c.contentType);
        if (c.body.empty()) {
            EXPECT_EQ(r.code(), 200);
            EXPECT_FALSE(r.data()["skins"].empty());
        } else {
            EXPECT_EQ(r.body, c.body);
        }
        EXPECT_EQ(post("config/config_v3_ios", common()).contentType, json) << "only the next reply misbehaves";
    }
    // HTTP 500 carries a body that would pass as success, so only the status tells.
    m_server->misbehaveNext(Misbehave::Http500);
    // The Http500 body holds code 200, so the envelope alone would read as success; the 500 status
    // was checked in the loop.
    EXPECT_EQ(post("config/config_v3_ios", common()).code(), 200);
}

TEST_F(ProtocolTest, UnauthorizedMisbehaviourCountsAndLeavesStateAlone) {
    Session s = visitor();
    // A count of 2 arms two replies in a row, as the loop below uses.
    m_server->misbehaveNext(Misbehave::Unauthorized, 2);
    for (int i = 0; i < 2; ++i) {
        Result r = post("activity_api/get_coin", as(s, {{"act_id", "1"}}));
        EXPECT_EQ(r.code(), 401);
        EXPECT_FALSE(r.message().empty());
    }
    // The visitor's starting 200 coins are unchanged; the single real get_coin that follows adds
    // 100, giving 300.
    EXPECT_EQ(m_server->coins(s.uid), 200) << "a misbehaving reply grants nothing";
    EXPECT_EQ(post("activity_api/get_coin", as(s, {{"act_id", "1"}})).code(), 200);
    EXPECT_EQ(m_server->coins(s.uid), 300);
}

TEST_F(ProtocolTest, DelayedRepliesComeLateButWhole) {
    // The third argument is the delay in milliseconds: 300 here.
    m_server->misbehaveNext(Misbehave::Delay, 1, 300);
    auto start = std::chrono::steady_clock::now();
    Result r = post("config/config_v3_ios", common());
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.code(), 200);
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    // Let go when its time comes, not when the server next looks at its connections' deadlines
    // (3 s after the connection opened).
    EXPECT_LT(waited, std::chrono::seconds(2));
}

TEST_F(ProtocolTest, AHeldReplyWaitsForItsReleaseAndHoldsNoOtherBack) {
    // The next reply is kept back until releaseHeld is called.
    m_server->misbehaveNext(Misbehave::Hold);
    std::atomic<bool> answered{false};
    Result held;
    // The held request runs on its own client in its own thread, because the main thread keeps
    // using the fixture's client while this one waits.
    std::thread client([&] {
        httplib::Client own("127.0.0.1", m_server->port());
        held = send(own, "config/config_v3_ios", formBody("config/config_v3_ios", common()),
                    "application/x-www-form-urlencoded");
        answered = true;
    });
    // Polls for up to 10 s until the server reports that the reply is being held.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_server->heldReplies() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(m_server->heldReplies(), 1);
    EXPECT_EQ(post("config/config_v3_ios", common()).code(), 200) << "the next request is answered at once";
    // Still false: the held client has not been answered, even though a later request was.
    EXPECT_FALSE(answered);
    m_server->releaseHeld();
    client.join();
    EXPECT_EQ(held.code(), 200);
    EXPECT_EQ(m_server->heldReplies(), 0);

    // Released before it came: the request goes through.
    m_server->misbehaveNext(Misbehave::Hold);
    // A release given before the request arrives also lets the request through.
    m_server->releaseHeld();
    EXPECT_EQ(post("config/config_v3_ios", common()).code(), 200);
}

// A stop does not wait out a reply that is delayed by a minute or held until a release that
// never comes: it ends far sooner, and the waiting client hears back (a reply or a closed
// connection) rather than hanging on.
TEST_F(ProtocolTest, StopCutsAPendingDelayOrHoldShort) {
    constexpr auto kDelay = std::chrono::seconds(60);
    Options options;
    options.dataDir = testenv::tempDir() / "server";
    for (Misbehave how : {Misbehave::Delay, Misbehave::Hold}) {
        SCOPED_TRACE(how == Misbehave::Delay ? "delay" : "hold");
        startServer(options);
        // The client waits 120 s, twice the delay, so any early answer or close has to come from
        // the server's stop.
        m_client->set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(kDelay * 2).count(), 0);
        // 60000 ms; for Hold the same argument is passed, and the hold ends only through stop.
        m_server->misbehaveNext(how, 1, static_cast<int>(std::chrono::milliseconds(kDelay).count()));
        std::atomic<bool> heard{false};
        std::thread client([&] {
            post("config/config_v3_ios", common());
            heard = true;
        });
        // The request is in and waiting.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // A hold can be seen once heldReplies counts it. A delay can be seen only through
        // requestCount, because nothing reports it as pending.
        while ((how == Misbehave::Hold ? m_server->heldReplies() == 0 : m_server->requestCount() == 0) &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Exactly one request in, so the stop below is cutting that one short.
        ASSERT_EQ(m_server->requestCount(), 1);
        const auto stopping = std::chrono::steady_clock::now();
        m_server->stop();
        const auto stopTook = std::chrono::steady_clock::now() - stopping;
        client.join();
        const auto clientTook = std::chrono::steady_clock::now() - stopping;
        EXPECT_TRUE(heard);
        // Half the delay: a stop that waited it out would take all of it.
        EXPECT_LT(stopTook, kDelay / 2);
        EXPECT_LT(clientTook, kDelay / 2);
        // The stop leaves no reply counted as held.
        EXPECT_EQ(m_server->heldReplies(), 0);
    }
}

TEST_F(ProtocolTest, PicturesAndTheShareQrCodeAreServedAsPng) {
    Result config = post("config/config_v3_ios", common());
    const json& skin = config.data()["skins"][0];
    // Three picture URLs of the first skin; pathOf turns each into the path to GET. A PNG file
    // starts with the bytes \x89PNG.
    for (const std::string url : {skin["snake_head_img_url"], skin["imgurl"], skin["headimgurl"]}) {
        Result png = get(pathOf(url));
        EXPECT_EQ(png.status, 200) << url;
        EXPECT_EQ(png.contentType, "image/png");
        EXPECT_EQ(png.body.compare(0, 4, "\x89PNG"), 0);
    }
    Result qr = post("config/get_share_qr_code_url", common());
    ASSERT_EQ(qr.code(), 200);
    Result qrPng = get(pathOf(qr.data()["share_qr_code_url"]));
    EXPECT_EQ(qrPng.status, 200);
    EXPECT_EQ(qrPng.body.compare(0, 4, "\x89PNG"), 0);
    // The share page is HTML that has to contain the share_title the config gives.
    Result page = get(pathOf(config.data()["share_url"]));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find(config.data()["share_title"].get<std::string>()), std::string::npos);

    // Only the files the server publishes are served: content.json under /res, a path climbing out
    // with .. (encoded or not), an unknown file name and the database all get 404.
    for (const char* path : {"/res/content.json", "/res/..%2Fcontent.json", "/res/../content.json",
                             "/files/0123456789abcdef0123456789abcdef.png", "/files/../gameserver.sqlite3"})
        EXPECT_EQ(get(path).status, 404) << path;
}

TEST_F(ProtocolTest, StateOutlivesARestart) {
    Session s = visitor();
    // setCoins reports whether the write happened. A new server on tempDir()/server must still
    // know the session and its 777 coins.
    ASSERT_TRUE(m_server->setCoins(s.uid, 777));
    m_server->stop();
    Options options;
    options.dataDir = testenv::tempDir() / "server";
    startServer(options);
    Result r = post("user_api/get_user_info", as(s));
    ASSERT_EQ(r.code(), 200) << r.body;
    EXPECT_EQ(r.data()["user_info"]["coin"], 777);
}

TEST(GameServerLifecycleTest, WithoutADataFolderItUsesAFreshOne) {
    {
        // No options: per the test name, a fresh data folder of its own; start() gives the port or
        // 0.
        GameServer server;
        int port = server.start();
        ASSERT_NE(port, 0);
        EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(port) + "/");
        httplib::Client client("127.0.0.1", port);
        Params p = {{"platform", "1"}};
        // The signature is taken over the parameters without snake_sign, then added to them.
        p["snake_sign"] = GameServer::signature(services::kDefaultSigningKey, "login_api/visitor_login", p);
        // Built by hand; platform=1 needs no encoding, while the signature does.
        auto res = client.Post("/login_api/visitor_login",
                               "platform=1&snake_sign=" + platform::net::percentEncode(p["snake_sign"]),
                               "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        std::string uid = platform::jsonutil::parse(res->body).value()["data"]["user_info"]["uid"];
        EXPECT_FALSE(server.sidOf(uid).empty());
        server.stop();
        server.stop();  // stopping twice is harmless
    }
}

// Three folders that must not start: content missing, the data path a regular file, and a database
// file of 4096 'g' bytes. start() returns 0 and sidOf finds no session.
TEST(GameServerLifecycleTest, MissingContentOrAnUnusableDataFolderFailsToStart) {
    const auto dir = testenv::tempDir();
    ASSERT_TRUE(platform::writeFileAtomically(dir / "a-file", "x"));
    Options noContent;
    noContent.dataDir = dir / "data";
    noContent.contentDir = dir / "no-content";
    Options fileAsData;
    fileAsData.dataDir = dir / "a-file";
    Options garbageDatabase;
    garbageDatabase.dataDir = dir / "garbage";
    std::filesystem::create_directories(garbageDatabase.dataDir);
    ASSERT_TRUE(platform::writeFileAtomically(garbageDatabase.dataDir / "gameserver.sqlite3", std::string(4096, 'g')));
    for (const Options& options : {noContent, fileAsData, garbageDatabase}) {
        GameServer server(options);
        EXPECT_EQ(server.start(), 0) << options.dataDir;
        EXPECT_TRUE(server.sidOf("100001").empty());
    }
}

// A database file the server may not write: it does not start, and says why, rather than
// answering every write 503.
TEST(GameServerLifecycleTest, AReadOnlyDatabaseFileIsRefusedWithItsReason) {
    Options options;
    options.dataDir = testenv::tempDir() / "read-only";
    {
        // Creates the database and, at the end of its scope, closes it, before the file's mode is
        // changed.
        GameServer first(options);
        ASSERT_NE(first.start(), 0);
    }
    const auto file = options.dataDir / "gameserver.sqlite3";
    // The owner of a file may write it whatever its mode when it is the superuser: the file is
    // then made immutable instead.
    const bool superuser = ::geteuid() == 0;
    // Reads the inode flags and sets or clears FS_IMMUTABLE_FL. It returns false if the file
    // cannot be opened or the file system keeps no such flags.
    auto setImmutable = [&](bool on) {
        platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
        int flags = 0;
        if (!fd || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
    };
    if (superuser) {
        if (!setImmutable(true)) GTEST_SKIP() << "the file system keeps no immutable flag";
    } else {
        std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    }
    std::vector<std::string> lines;
    // Log lines are captured only around start(), then the sink is reset so later logging no
    // longer writes into this local vector.
    platform::Log::setSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
    GameServer server(options);
    const int port = server.start();
    platform::Log::setSink({});
    // The immutable flag is cleared again so the temporary folder can be removed.
    if (superuser) setImmutable(false);
    EXPECT_EQ(port, 0);
    bool said = false;
    // Passes if any captured line mentions "read-only".
    for (const auto& line : lines) said |= line.find("read-only") != std::string::npos;
    EXPECT_TRUE(said) << "no log line gives the reason";
}

TEST(GameServerLifecycleTest, APortInUseFailsCleanly) {
    GameServer first;
    int port = first.start();
    ASSERT_NE(port, 0);
    Options options;
    // The first server still holds this port, so binding it again has to fail.
    options.port = port;
    GameServer second(options);
    EXPECT_EQ(second.start(), 0);
}

// The program as a child process, ended (and reaped) when it goes out of scope.
class ChildServer {
public:
    // Runs the program with its stdout on a pipe. If pipe() fails, both members keep their
    // defaults, so readPort gives 0 and the destructor does nothing. If the spawn fails, m_pid is
    // 0 and the read end sees EOF.
    ChildServer(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Only the parent reads the pipe; the child keeps just the write end, as its stdout.
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // argv[0] is the program path fixed at build time.
        std::vector<char*> argv = {const_cast<char*>(COILTREK_GAMESERVER_PROGRAM)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        // The test's own environment first, then the extra variables.
        for (char** e = environ; *e; ++e) envp.push_back(*e);
        for (const auto& e : extraEnvironment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end, so reads see EOF once the child exits or never started.
        close(out[1]);
        m_stdout = fdopen(out[0], "r");
    }
    // SIGTERM, then a wait that reaps the child, so no process outlives the test.
    ~ChildServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_stdout) fclose(m_stdout);
    }
    // The port from the line "listening on <port>"; 0 when none came.
    int readPort() {
        char line[128] = {};
        int port = 0;
        // Reads only the first line; if that line is not "listening on <n>", port stays 0.
        if (m_stdout && fgets(line, sizeof line, m_stdout)) std::sscanf(line, "listening on %d", &port);
        return port;
    }
    // Ends the program at once, as a crash or a power cut of the process would.
    void killHard() {
        // SIGKILL gives the program no chance to finish anything. m_pid is zeroed so neither the
        // destructor nor stop() signals a reaped pid.
        if (m_pid > 0 && kill(m_pid, SIGKILL) == 0) waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    // Stops the program; its exit status.
    int stop() {
        int status = -1;
        // status stays -1 when there is no process; otherwise it is the raw waitpid status, read
        // with WIFEXITED/WEXITSTATUS.
        if (m_pid > 0 && kill(m_pid, SIGTERM) == 0) waitpid(m_pid, &status, 0);
        m_pid = 0;
        return status;
    }

private:
    pid_t m_pid = 0;
    FILE* m_stdout = nullptr;
};

// A signed request to a server program on `port`; its envelope (null when none came).
json programPost(int port, const std::string& path, const Params& params) {
    httplib::Client client("127.0.0.1", port);
    auto res = client.Post(("/" + path).c_str(), formBody(path, params), "application/x-www-form-urlencoded");
    // A null json when no response came or the body does not parse as JSON.
    return res ? platform::jsonutil::parse(res->body).value_or(json()) : json();
}

// As tests and the run command use it: a child process on a free port, its key from the settings.
TEST(GameServerProgramTest, ChildProcessPrintsItsPortAndObeysTheControlEndpoint) {
    // A non-default key passed through COILTREK_SIGNING_KEY. --test-control opens the control
    // endpoint, and port 0 lets the program pick a free one.
    const std::string key = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo0&";
    ChildServer child({"--port", "0", "--data", (testenv::tempDir() / "child").string(), "--test-control"},
                      {"COILTREK_SIGNING_KEY=" + key});
    int port = child.readPort();
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    // Arms one JSON-array reply through the control endpoint, as misbehaveNext does in process.
    auto control = client.Post("/__control/misbehave", "how=jsonarray&count=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->status, 200);
    auto bodySignedWith = [](const std::string& signingKey) {
        return "platform=1&snake_sign=" + platform::net::percentEncode(GameServer::signature(
                                              signingKey, "config/config_v3_ios", {{"platform", "1"}}));
    };
    auto first = client.Post("/config/config_v3_ios", bodySignedWith(key), "application/x-www-form-urlencoded");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, "[1,2]");
    auto second = client.Post("/config/config_v3_ios", bodySignedWith(key), "application/x-www-form-urlencoded");
    ASSERT_TRUE(second);
    EXPECT_EQ(platform::jsonutil::parse(second->body).value()["code"], 200);
    // Signed with the default key, which this child no longer accepts: 403.
    auto otherKey = client.Post("/config/config_v3_ios", bodySignedWith(services::kDefaultSigningKey),
                                "application/x-www-form-urlencoded");
    ASSERT_TRUE(otherKey);
    EXPECT_EQ(platform::jsonutil::parse(otherKey->body).value()["code"], 403);

    int status = child.stop();
    // A SIGTERM stop must end in a normal exit with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Every write the server acknowledged is on disk when the process dies right after.
TEST(GameServerProgramTest, AcknowledgedWritesSurviveAKilledProcess) {
    const std::string data = (testenv::tempDir() / "killed").string();
    Session s;
    {
        // Neither the test flag nor an extra environment: the program as it runs normally.
        ChildServer child({"--port", "0", "--data", data}, {});
        const int port = child.readPort();
        ASSERT_GT(port, 0);
        json login = programPost(port, "login_api/visitor_login", {{"platform", "1"}});
        ASSERT_EQ(login["code"], 200) << login.dump();
        s = {login["data"]["user_info"]["uid"], login["data"]["sid"]};
        Params rename{{"platform", "1"}, {"uid", s.uid}, {"sid", s.sid}, {"nickname", "不灭"}};
        ASSERT_EQ(programPost(port, "user_api/update_user_info", rename)["code"], 200);
        Params score{{"platform", "1"}, {"uid", s.uid},       {"sid", s.sid},
                     {"kill", "3"},     {"length", "987654"}, {"game_mode", "1"}};
        ASSERT_EQ(programPost(port, "top_list_v2/update_score", score)["code"], 200);
        // Killed straight after the last acknowledgement, with no orderly shutdown.
        child.killHard();
    }
    ChildServer again({"--port", "0", "--data", data}, {});
    const int port = again.readPort();
    ASSERT_GT(port, 0);
    json info = programPost(port, "user_api/get_user_info", {{"platform", "1"}, {"uid", s.uid}, {"sid", s.sid}});
    ASSERT_EQ(info["code"], 200) << info.dump();
    EXPECT_EQ(info["data"]["user_info"]["nickname"], "不灭");
    json top = programPost(port, "top_list_v2/get_top_list", {{"platform", "1"}});
    // The score written just before the kill leads the length top list.
    EXPECT_EQ(top["data"]["length_top_list"][0]["score"], 987654) << top.dump();
}

// A data folder serves one server process: another one on it, in a process of its own or in a
// test's, fails to start at once and leaves the data alone; once the first has ended, the data
// opens again with all it wrote.
TEST(GameServerProgramTest, ASecondProcessOnTheSameDataIsRefused) {
    const auto data = testenv::tempDir() / "shared";
    ChildServer first({"--port", "0", "--data", data.string()}, {});
    const int port = first.readPort();
    ASSERT_GT(port, 0);
    json login = programPost(port, "login_api/visitor_login", {{"platform", "1"}});
    ASSERT_EQ(login["code"], 200) << login.dump();
    const Session s{login["data"]["user_info"]["uid"], login["data"]["sid"]};

    // Same data folder while the first is running: no "listening" line, so readPort gives 0, and
    // the exit status below is 1.
    ChildServer secondProgram({"--port", "0", "--data", data.string()}, {});
    EXPECT_EQ(secondProgram.readPort(), 0);
    const int secondStatus = secondProgram.stop();
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 1) << secondStatus;
    Options options;
    options.dataDir = data;
    {
        // An in-process server on the same folder is refused as well.
        GameServer inProcess(options);
        EXPECT_EQ(inProcess.start(), 0);
    }
    // The first program is still answering, so the refused attempts left it and its data alone.
    json info = programPost(port, "user_api/get_user_info", {{"platform", "1"}, {"uid", s.uid}, {"sid", s.sid}});
    EXPECT_EQ(info["code"], 200) << "the first server serves on: " << info.dump();

    const int firstStatus = first.stop();
    EXPECT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
    GameServer after(options);
    // Once the first has stopped the folder opens again, and the session it created keeps its sid.
    ASSERT_GT(after.start(), 0);
    EXPECT_EQ(after.sidOf(s.uid), s.sid);
}

// Any web page the player opens may post to the loopback server: without the test flag there
// is no door that turns the player's session into 401 or stalls the server.
TEST(GameServerProgramTest, WithoutTheTestFlagThereIsNoControlEndpoint) {
    ChildServer child({"--port", "0", "--data", (testenv::tempDir() / "child").string()}, {});
    int port = child.readPort();
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    // Two bodies that the control endpoint would take as a count of 401s and a very long delay.
    // Without --test-control both get 404.
    for (const char* body : {"how=unauthorized&count=3", "how=delay&delay_ms=2000000000"}) {
        auto control = client.Post("/__control/misbehave", body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(control);
        EXPECT_EQ(control->status, 404) << body;
    }
    std::string body =
        "platform=1&snake_sign=" + platform::net::percentEncode(GameServer::signature(
                                       services::kDefaultSigningKey, "config/config_v3_ios", {{"platform", "1"}}));
    auto reply = client.Post("/config/config_v3_ios", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    // Normal requests are still answered after the refused control posts.
    EXPECT_EQ(platform::jsonutil::parse(reply->body).value()["code"], 200);
    child.stop();
}

TEST(GameServerControlTest, TheDoorOpensOnlyWithTheOption) {
    // The same control post, with the option off and then on: 404 and then 200.
    for (bool testControl : {false, true}) {
        Options options;
        options.testControl = testControl;
        GameServer server(options);
        ASSERT_GT(server.start(), 0);
        httplib::Client client("127.0.0.1", server.port());
        auto control = client.Post("/__control/misbehave", "how=nodata", "application/x-www-form-urlencoded");
        ASSERT_TRUE(control);
        EXPECT_EQ(control->status, testControl ? 200 : 404) << testControl;
    }
}

}  // namespace
}  // namespace gameserver::testing
