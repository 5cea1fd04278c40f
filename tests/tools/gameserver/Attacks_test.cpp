// The server under clients that misbehave on purpose, scaled down from what a benchmark throws
// at it: while each attack holds, a normal signed request is answered, and neither memory nor
// connections run out. Nothing here is timed: each test waits for what it expects, within a
// generous bound.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Directories.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/net/UploadClient.h"
#include "tests/tools/gameserver/ServerFixture.h"
#include "tools/gameserver/Content.h"
#include "tools/gameserver/Database.h"
#include "tools/gameserver/GameStore.h"
#include "tools/gameserver/QrCodes.h"

namespace gameserver::testing {
namespace attacks_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What the process holds in memory now, in MiB.
double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Whether the server has closed the connection (or said something on it) by now.
bool endedByServer(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// The bytes of unfinished uploads in the stored files' folder.
uint64_t spooledBytes(const fs::path& files) {
    uint64_t bytes = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(files, ec))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos) bytes += entry.file_size(ec);
    return bytes;
}

// What the server sends on `fd` until the end of a reply's head (or the connection's end, or
// `waitMs` without a byte): the head and whatever of the body came with it.
std::string replyHead(int fd, int waitMs) {
    std::string reply;
    char buffer[16384];
    pollfd p{fd, POLLIN, 0};
    while (reply.find("\r\n\r\n") == std::string::npos && ::poll(&p, 1, waitMs) == 1) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    return reply;
}

std::string postHead(const std::string& path, const std::string& contentType, const std::string& length) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + contentType +
           (length.empty() ? "\r\nTransfer-Encoding: chunked" : "\r\nContent-Length: " + length) + "\r\n\r\n";
}

class AttackTest : public ServerFixture {
protected:
    void SetUp() override {
        // Enough descriptors for the many connections, where the machine's default is low.
        platform::raiseFileLimit();
        // A long deadline: the attacks stand until the test ends them.
        Options options;
        options.dataDir = testenv::tempDir() / "server";
        options.requestDeadlineMillis = 60000;
        startServer(options);
        m_client->set_read_timeout(30, 0);
    }
    void TearDown() override {
        platform::Log::setSink({});
        for (int fd : m_attackers) ::close(fd);
    }

    // Keeps the server's log lines from now on, until the test ends (an assertion that ends it
    // early included).
    void captureLog() {
        platform::Log::setSink([this](platform::LogLevel, const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_logLines.push_back(line);
        });
    }
    // How many lines captured so far hold `text`.
    int logged(const std::string& text) {
        std::lock_guard lock(m_logMutex);
        return static_cast<int>(std::count_if(m_logLines.begin(), m_logLines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }

    // A normal signed request on a connection of its own.
    Result normalRequest() {
        httplib::Client client("127.0.0.1", m_server->port());
        client.set_connection_timeout(30);
        client.set_read_timeout(30, 0);
        return send(client, "config/config_v3_ios", formBody("config/config_v3_ios", common()),
                    "application/x-www-form-urlencoded");
    }

    // Twenty normal requests one after another, each answered 200: how long the slowest took.
    Clock::duration slowestOf20NormalRequests() {
        Clock::duration slowest{};
        for (int probe = 0; probe < 20; ++probe) {
            const auto start = Clock::now();
            Result r = normalRequest();
            slowest = std::max(slowest, Clock::now() - start);
            EXPECT_EQ(r.code(), 200) << r.body;
        }
        return slowest;
    }

    std::string uploadOf(size_t bytes) {
        const std::string token =
            post("config/get_upload_token", as(visitor(), {{"bucket", "tarnel"}})).data()["token"];
        std::string file(bytes, '\x42');
        file.replace(0, 4, "\xFF\xD8\xFF\xE0");
        auto res = m_client->Post("/upload", httplib::MultipartFormDataItems{{"token", token, "", ""},
                                                                             {"file", file, "a.jpg", "image/jpeg"}});
        EXPECT_TRUE(res && res->status == 200);
        return res ? platform::jsonutil::parse(res->body).value_or(json()).value("key", "") : "";
    }

    // Opens `count` connections (closed when the test ends) and sends request(i) on the i-th,
    // all at once, each from a thread of its own; `sentWhole` counts those sent to the end.
    void sendAtOnce(int count, const std::function<const std::string&(int)>& request, int& sentWhole) {
        std::vector<std::thread> senders;
        std::atomic<int> sent{0};
        for (int i = 0; i < count; ++i) {
            const int fd = connectTo(m_server->port());
            if (fd < 0) break;
            m_attackers.push_back(fd);
            senders.emplace_back([&sent, &request, fd, i] { sent += sendAll(fd, request(i)) ? 1 : 0; });
        }
        for (auto& t : senders) t.join();
        sentWhole = sent;
        ASSERT_EQ(int(senders.size()), count) << "every connection opens";
    }

    std::vector<int> m_attackers;
    std::mutex m_logMutex;
    std::vector<std::string> m_logLines;
};

// A chunked body of one-byte chunks, sent on and on: the server reads it as it comes and
// answers others meanwhile.
TEST_F(AttackTest, AChunkedBodyOfOneByteChunksHoldsNobodyUp) {
    const int fd = connectTo(m_server->port());
    ASSERT_GE(fd, 0);
    m_attackers.push_back(fd);
    ASSERT_TRUE(sendAll(fd, postHead("/config/config_v3_ios", "application/x-www-form-urlencoded", "")));
    std::string chunks;
    for (int i = 0; i < 10000; ++i) chunks += "1\r\na\r\n";
    std::atomic<bool> stop{false}, done{false};
    std::atomic<size_t> sent{0};
    std::thread attacker([&] {
        // About a million chunks a second, for up to twelve seconds.
        for (int round = 0; round < 1200 && !stop; ++round) {
            if (!sendAll(fd, chunks)) break;
            sent += 10000;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        done = true;
    });
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (sent < 200000 && !done && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Result r = normalRequest();
    const bool attackHeld = !done;
    stop = true;
    attacker.join();
    EXPECT_EQ(r.code(), 200) << r.body;
    EXPECT_TRUE(attackHeld) << "answered only once the attack had ended";
}

// Connections past any small cap, each kept alive with a request every second or idle from the
// start: a new client is still taken and answered, and none of them is turned away.
TEST_F(AttackTest, ManyKeptAliveOrIdleConnectionsLockNobodyOut) {
    constexpr int kConnections = 600;
    const std::string request = [] {
        const std::string body = formBody("config/get_share_qr_code_url", common());
        return postHead("/config/get_share_qr_code_url", "application/x-www-form-urlencoded",
                        std::to_string(body.size())) +
               body;
    }();
    for (bool keptAlive : {true, false}) {
        SCOPED_TRACE(keptAlive ? "kept alive" : "idle");
        std::vector<int> fds;
        for (int i = 0; i < kConnections; ++i) {
            fds.push_back(connectTo(m_server->port()));
            ASSERT_GE(fds.back(), 0) << i;
            m_attackers.push_back(fds.back());
            // A kept-alive connection asks at once: opening all of them can take longer than the
            // 3 s a new connection has to send its request on a busy machine.
            if (keptAlive) sendAll(fds.back(), request);
        }
        std::atomic<bool> stop{false};
        std::atomic<int> rounds{0}, answeredInLastRound{0};
        std::thread attacker;
        if (keptAlive) {
            attacker = std::thread([&] {
                bool asked = true;  // the first requests went out with the connections
                while (!stop) {
                    // Each connection sends one request and reads its reply, all at once.
                    if (!asked)
                        for (int fd : fds) sendAll(fd, request);
                    asked = false;
                    std::vector<std::string> got(fds.size());
                    int answered = 0;
                    // An upper bound only: a round ends as soon as every reply is in.
                    const auto roundEnd = Clock::now() + std::chrono::seconds(30);
                    std::vector<bool> finished(fds.size(), false);
                    while (answered < kConnections && Clock::now() < roundEnd && !stop) {
                        std::vector<pollfd> polled;
                        for (size_t i = 0; i < fds.size(); ++i)
                            if (!finished[i]) polled.push_back({fds[i], POLLIN, 0});
                        if (::poll(polled.data(), polled.size(), 100) <= 0) continue;
                        for (auto& p : polled) {
                            if (!p.revents) continue;
                            const size_t i = std::find(fds.begin(), fds.end(), p.fd) - fds.begin();
                            char buffer[16384];
                            const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                            if (n <= 0) {
                                finished[i] = true;  // closed: not answered
                                continue;
                            }
                            got[i].append(buffer, static_cast<size_t>(n));
                            const size_t headEnd = got[i].find("\r\n\r\n");
                            const size_t lengthAt = got[i].find("Content-Length: ");
                            if (headEnd == std::string::npos || lengthAt == std::string::npos) continue;
                            if (got[i].size() >= headEnd + 4 + std::stoul(got[i].substr(lengthAt + 16))) {
                                finished[i] = true;
                                ++answered;
                            }
                        }
                    }
                    // A round the test's end cut short says nothing of the server.
                    if (stop) break;
                    answeredInLastRound = answered;
                    ++rounds;
                    for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
            const auto giveUp = Clock::now() + std::chrono::seconds(60);
            while (rounds == 0 && Clock::now() < giveUp) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Result r = normalRequest();
        int closed = 0;
        if (!keptAlive)
            for (int fd : fds) closed += endedByServer(fd);
        stop = true;
        if (attacker.joinable()) attacker.join();
        EXPECT_EQ(r.code(), 200) << r.body;
        if (keptAlive) {
            EXPECT_EQ(answeredInLastRound, kConnections) << "every kept-alive connection is served";
        } else {
            EXPECT_EQ(closed, 0) << "answered only once idle connections were let go";
        }
        for (int fd : fds) ::close(fd);
        m_attackers.clear();
    }
}

// Clients that ask for a large stored file and read nothing of it: the file is sent from disk as
// they read, never held in memory for each.
TEST_F(AttackTest, ReadersThatNeverReadHoldNoCopyOfTheFile) {
    constexpr size_t kFileBytes = platform::net::UploadClient::kMaxFileBytes;
    constexpr int kReaders = 60;
    const std::string key = uploadOf(kFileBytes);
    ASSERT_FALSE(key.empty());
    const double before = residentMiB();
    const std::string request = "GET /files/" + key + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < kReaders; ++i) {
        const int fd = connectTo(m_server->port(), 4096);
        ASSERT_GE(fd, 0);
        m_attackers.push_back(fd);
        ASSERT_TRUE(sendAll(fd, request));
    }
    // Each reader has its first bytes: the server has begun every reply.
    for (int fd : m_attackers) {
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 30000), 1);
    }
    const double during = residentMiB();
    Result r = normalRequest();
    EXPECT_EQ(r.code(), 200) << r.body;
    // Whole copies would be kReaders × 8 MiB = 480 MiB.
    EXPECT_LT(during - before, 150.0) << "resident before " << before << " MiB, during " << during << " MiB";
}

// Uploads that stop one byte short of their end: what they sent waits on disk, not in memory,
// and goes when they do.
TEST_F(AttackTest, UnfinishedUploadsWaitOnDiskAndGoWithTheirConnections) {
    constexpr size_t kFileBytes = platform::net::UploadClient::kMaxFileBytes;
    constexpr int kUploads = 40;
    const std::string token = post("config/get_upload_token", as(visitor(), {{"bucket", "tarnel"}})).data()["token"];
    const std::string boundary = "----attack";
    const std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" + token +
                             "\r\n--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n"
                             "Content-Type: image/jpeg\r\n\r\n";
    const std::string tail = "\r\n--" + boundary + "--\r\n";
    const std::string file(kFileBytes, '\x42');
    const std::string body = head + file + tail;
    const std::string request =
        postHead("/upload", "multipart/form-data; boundary=" + boundary, std::to_string(body.size())) +
        body.substr(0, body.size() - 1);
    const double before = residentMiB();
    int sent = 0;
    ASSERT_NO_FATAL_FAILURE(sendAtOnce(
        kUploads, [&](int) -> const std::string& { return request; }, sent));
    ASSERT_EQ(sent, kUploads);
    const fs::path files = testenv::tempDir() / "server" / "files";
    auto received = [&] { return spooledBytes(files); };
    // The most held while the server takes (nearly) all that was sent: spooled files show how far
    // it got; a server that kept the bodies in memory would have them all within the bound.
    double during = residentMiB();
    const auto giveUp = Clock::now() + std::chrono::seconds(20);
    for (bool taken = false; !taken && Clock::now() < giveUp;) {
        taken = received() >= kUploads * (kFileBytes - 256 * 1024);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        during = std::max(during, residentMiB());
    }
    Result r = normalRequest();
    EXPECT_EQ(r.code(), 200) << r.body;
    // Held in memory they would be kUploads × 8 MiB = 320 MiB.
    EXPECT_LT(during - before, 150.0) << "resident before " << before << " MiB, during " << during << " MiB";
    for (int fd : m_attackers) ::close(fd);
    m_attackers.clear();
    const auto gone = Clock::now() + std::chrono::seconds(30);
    while (received() > 0 && Clock::now() < gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(received(), 0u) << "the unfinished uploads' files are removed";
}

// A body declared far larger than any the server takes is refused before it is sent, with the
// envelope, whether or not the client asked for the go-ahead.
TEST_F(AttackTest, AHugeDeclaredBodyIsRefusedAtOnce) {
    struct Case {
        std::string path, contentType;
        std::string expectHeader;
    };
    const Case cases[] = {
        {"/upload", "multipart/form-data; boundary=x", ""},
        {"/config/config_v3_ios", "application/x-www-form-urlencoded", ""},
        {"/config/config_v3_ios", "application/x-www-form-urlencoded", "Expect: 100-continue\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.expectHeader);
        const int fd = connectTo(m_server->port());
        ASSERT_GE(fd, 0);
        m_attackers.push_back(fd);
        std::string head = postHead(c.path, c.contentType, "4294967296");
        head.insert(head.size() - 2, c.expectHeader);
        ASSERT_TRUE(sendAll(fd, head));
        const std::string reply = replyHead(fd, 30000);
        EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply;
    }
}

// A stranger asks for share QR codes under every Host it can think of (other hosts, other ports,
// the server's own names in other letter cases) and fetches each picture it is handed, on many
// connections at once, over and over. A player who asks for its code and fetches it, as the game
// does when it shares, is answered 200 within a second every time.
TEST_F(AttackTest, AFloodOfQrCodesAnyoneCanGetLeavesThePlayersOwnCodeServed) {
    const std::string port = std::to_string(m_server->port());
    const std::string body = formBody("config/get_share_qr_code_url", common());
    // The path of the picture handed to a request with `host`, from the server's reply.
    auto pictureFor = [&](httplib::Client& client, const std::string& host) {
        auto res = client.Post("/config/get_share_qr_code_url", httplib::Headers{{"Host", host}}, body,
                               "application/x-www-form-urlencoded");
        EXPECT_TRUE(res && res->status == 200) << host;
        const std::string url =
            res ? platform::jsonutil::parse(res->body).value_or(json())["data"].value("share_qr_code_url", "") : "";
        EXPECT_EQ(url.rfind("http://" + host + "/res/share_qr_", 0), 0u) << url;
        return url.substr(std::min(url.size(), url.find("/res/")));
    };
    // The game reaches the server under its loopback names with the port of its base URL; each
    // gets a picture that is there.
    for (const std::string& host : {"127.0.0.1:" + port, "localhost:" + port, "LocalHost:" + port}) {
        httplib::Client client("127.0.0.1", m_server->port());
        auto res = client.Get(pictureFor(client, host).c_str(), httplib::Headers{{"Host", host}});
        ASSERT_TRUE(res && res->status == 200) << host;
        EXPECT_EQ(res->body.compare(0, 4, "\x89PNG"), 0) << host;
    }
    // The stranger's names: whatever the server hands out for 300 Host headers.
    struct Fetch {
        std::string host, path;
    };
    std::vector<Fetch> fetches;
    for (int i = 0; i < 300; ++i) {
        std::string host = i % 3 == 0   ? "h" + std::to_string(i) + "-" + std::string(60, 'a') + ".example:80"
                           : i % 3 == 1 ? "localhost:" + std::to_string(1 + i)
                                        : "LocalHost:" + port;
        if (i % 3 == 2)
            for (size_t c = 0; c < 9; ++c)
                if ((i >> c) & 1) host[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(host[c])));
        fetches.push_back({host, pictureFor(*m_client, host)});
    }
    // 100 connections fetch them one after another, each on a connection of its own.
    constexpr size_t kConnections = 100;
    std::atomic<bool> stop{false};
    std::mutex answeredMutex;
    std::set<size_t> answered;  // the names sent as a picture (200) since the player's last fetch
    size_t pictures = 0;
    std::thread flood([&] {
        std::vector<pollfd> fds(kConnections, pollfd{-1, POLLIN, 0});
        std::vector<size_t> fetching(kConnections);
        size_t next = 0;
        auto open = [&](size_t slot) {
            pollfd& p = fds[slot];
            fetching[slot] = next++ % fetches.size();
            const Fetch& f = fetches[fetching[slot]];
            p.fd = connectTo(m_server->port());
            if (p.fd >= 0 &&
                !sendAll(p.fd, "GET " + f.path + " HTTP/1.1\r\nHost: " + f.host + "\r\nConnection: close\r\n\r\n")) {
                ::close(p.fd);
                p.fd = -1;
            }
        };
        for (size_t slot = 0; slot < kConnections; ++slot) open(slot);
        char buffer[65536];
        while (!stop) {
            ::poll(fds.data(), fds.size(), 100);
            for (size_t slot = 0; slot < kConnections; ++slot) {
                pollfd& p = fds[slot];
                if (p.fd < 0) {
                    open(slot);
                    continue;
                }
                if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t got = ::recv(p.fd, buffer, sizeof buffer, 0);
                if (got >= 12 && std::string(buffer, 12) == "HTTP/1.1 200") {
                    std::lock_guard lock(answeredMutex);
                    answered.insert(fetching[slot]);
                    ++pictures;
                }
                if (got > 0) continue;
                ::close(p.fd);
                open(slot);
            }
        }
        for (auto& p : fds)
            if (p.fd >= 0) ::close(p.fd);
    });
    // The player asks for its code and fetches it, each time on new connections: at least 0.5 s
    // apart, and once the flood has been sent 130 of its names (more than the codes kept), or
    // after 15 s.
    std::vector<std::string> failures;
    for (int probe = 0; probe < 4; ++probe) {
        {
            std::lock_guard lock(answeredMutex);
            answered.clear();
        }
        const auto earliest = Clock::now() + std::chrono::milliseconds(500);
        const auto latest = Clock::now() + std::chrono::seconds(15);
        auto floodedEnough = [&] {
            std::lock_guard lock(answeredMutex);
            return answered.size() >= 130;
        };
        while (Clock::now() < latest && (Clock::now() < earliest || !floodedEnough()))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        httplib::Client client("127.0.0.1", m_server->port());
        client.set_read_timeout(30, 0);
        const auto start = Clock::now();
        const std::string path = pictureFor(client, "127.0.0.1:" + port);
        httplib::Client fetcher("127.0.0.1", m_server->port());
        fetcher.set_read_timeout(30, 0);
        auto res = fetcher.Get(path.c_str());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!res || res->status != 200 || seconds >= 1.0)
            failures.push_back("probe " + std::to_string(probe) + ": " + (res ? std::to_string(res->status) : "none") +
                               " in " + std::to_string(seconds) + " s");
    }
    stop = true;
    flood.join();
    EXPECT_GE(pictures, 4 * 130u) << "the flood ran";
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    // A name no reply gave out is not drawn.
    EXPECT_EQ(get("/res/share_qr_" + platform::crypto::hex("h1.example:80") + ".png").status, 404);
}

// The multipart form of an upload whose file is `fileBytes` long (and not ended when `open`),
// with its token before the file or after it.
std::string uploadRequest(const std::string& token, size_t fileBytes, bool tokenFirst, bool open) {
    const std::string boundary = "----attack";
    const std::string tokenPart =
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" + token + "\r\n";
    const std::string filePart = "--" + boundary +
                                 "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n"
                                 "Content-Type: image/jpeg\r\n\r\n" +
                                 std::string(fileBytes, '\x42') + "\r\n";
    const std::string body = (tokenFirst ? tokenPart + filePart : filePart + tokenPart) + "--" + boundary + "--\r\n";
    return postHead("/upload", "multipart/form-data; boundary=" + boundary, std::to_string(body.size() + open)) + body;
}

// Never-finishing uploads under a token no grant made, or with the file before its token: none
// of it reaches the disk, and a player's upload and requests go through meanwhile.
TEST_F(AttackTest, UploadsWithoutAGoodTokenReachNoDisk) {
    constexpr int kUploads = 24;
    constexpr size_t kFileBytes = 2 * 1024 * 1024;
    const std::string badToken(64, 'f');
    const std::string goodToken =
        post("config/get_upload_token", as(visitor(), {{"bucket", "tarnel"}})).data()["token"];
    // A third send a good token after the file: the file has passed its allowance by then.
    const std::string strangers = uploadRequest(badToken, kFileBytes, true, true);
    const std::string late = uploadRequest(goodToken, kFileBytes, false, true);
    const double before = residentMiB();
    int sent = 0;
    ASSERT_NO_FATAL_FAILURE(sendAtOnce(
        kUploads, [&](int i) -> const std::string& { return i % 3 == 2 ? late : strangers; }, sent));
    ASSERT_EQ(sent, kUploads);
    const Clock::duration slowest = slowestOf20NormalRequests();
    const fs::path files = testenv::tempDir() / "server" / "files";
    EXPECT_EQ(spooledBytes(files), 0u) << "a stranger's upload is written to disk";
    EXPECT_FALSE(uploadOf(1024 * 1024).empty()) << "a player's upload goes through meanwhile";
    EXPECT_LT(std::chrono::duration<double>(slowest).count(), 1.0) << "the slowest of 20 normal requests";
    EXPECT_LT(residentMiB() - before, 60.0);
    // Ended, each is refused as unauthorized.
    for (int fd : m_attackers) sendAll(fd, "x");
    for (int fd : m_attackers) {
        char reply[64] = {};
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 30000), 1);
        ASSERT_GT(::recv(fd, reply, sizeof reply - 1, 0), 12);
        EXPECT_EQ(std::string(reply).rfind("HTTP/1.1 401", 0), 0u) << reply;
    }
}

// The status line of the reply to a raw request sent on a connection of its own.
std::string statusOf(int port, const std::string& request) {
    const int fd = connectTo(port);
    if (fd < 0 || !sendAll(fd, request)) {
        if (fd >= 0) ::close(fd);
        return "";
    }
    const std::string head = replyHead(fd, 30000);
    ::close(fd);
    return head.substr(0, head.find("\r\n"));
}

// Files that arrive before their token: one past what may wait for its token is refused, and
// what it held of the server's allowance is given back, no more; so the next such upload, small
// and with a good token, is stored.
TEST_F(AttackTest, AFileOverItsAllowanceBeforeItsTokenSpoilsNoLaterUpload) {
    const Session player = visitor();
    auto token = [&] { return post("config/get_upload_token", as(player, {{"bucket", "tarnel"}})).data()["token"]; };
    const int port = m_server->port();
    EXPECT_EQ(statusOf(port, uploadRequest(token(), 200 * 1024, false, false)).rfind("HTTP/1.1 401", 0), 0u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(statusOf(port, uploadRequest(token(), 4 * 1024, false, false)).rfind("HTTP/1.1 200", 0), 0u);
    }
}

// Uploads left open after their token: while the request is still open, the file of a refused
// token is nowhere on disk, even one that came whole before it; a good token's file is written
// as it comes (which shows the look is made in time).
TEST_F(AttackTest, AFileBeforeABadTokenIsNotWrittenWhileTheRequestIsOpen) {
    const std::string boundary = "----open";
    auto part = [&](const std::string& name, const std::string& value) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"" +
               (name == "file" ? "; filename=\"a.jpg\"\r\nContent-Type: image/jpeg" : "") + "\r\n\r\n" + value + "\r\n";
    };
    // Sent up to the start of a field after the token, so the token is whole; never ended.
    auto openUpload = [&](const std::string& body) {
        return postHead("/upload", "multipart/form-data; boundary=" + boundary, std::to_string(body.size() + 4096)) +
               body + "--" + boundary + "\r\nContent-Disposition: form-data; name=\"more\"\r\n\r\nx";
    };
    const std::string badToken(64, 'f');
    // Exactly what may wait for a token: with it good, written at once.
    const std::string fileFirst = openUpload(part("file", std::string(64 * 1024, 'B')) + part("token", badToken));
    const std::string tokenFirst = openUpload(part("token", badToken) + part("file", std::string(256 * 1024, 'B')));
    const std::string good = openUpload(
        part("token", post("config/get_upload_token", as(visitor(), {{"bucket", "tarnel"}})).data()["token"]) +
        part("file", std::string(256 * 1024, 'B')));
    int sent = 0;
    ASSERT_NO_FATAL_FAILURE(sendAtOnce(
        2, [&](int i) -> const std::string& { return i == 0 ? fileFirst : tokenFirst; }, sent));
    ASSERT_EQ(sent, 2);
    const fs::path files = testenv::tempDir() / "server" / "files";
    auto spooled = [&] {
        int count = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(files, ec))
            count += entry.path().filename().string().find(".tmp-") != std::string::npos;
        return count;
    };
    const int fd = connectTo(m_server->port());
    ASSERT_GE(fd, 0);
    m_attackers.push_back(fd);
    ASSERT_TRUE(sendAll(fd, good));
    const auto giveUp = Clock::now() + std::chrono::seconds(30);
    while (spooledBytes(files) < 64 * 1024 && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(spooledBytes(files), 64 * 1024u) << "the good token's file is written while it comes";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(spooled(), 1) << "a file under a refused token reached the disk";
    for (int attacker : m_attackers) EXPECT_FALSE(endedByServer(attacker)) << "the requests are still open";
}

// One account's uploads are kept within its quota, so they leave the disk to the others: past
// it, its uploads are refused (507) with nothing kept, and another player's upload goes through.
TEST_F(AttackTest, OneAccountsUploadsStayWithinItsQuota) {
    constexpr size_t kFileBytes = 100 * 1024;
    Options options;
    options.dataDir = testenv::tempDir() / "server";
    options.uploadQuotaBytes = 3 * kFileBytes;
    startServer(options);
    const fs::path files = testenv::tempDir() / "server" / "files";
    auto stored = [&](const std::set<std::string>& but) {
        uint64_t bytes = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(files, ec))
            if (!but.count(entry.path().filename().string())) bytes += entry.file_size(ec);
        return bytes;
    };
    std::set<std::string> before;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(files, ec)) before.insert(entry.path().filename().string());
    const Session stranger = visitor();
    std::vector<int> statuses;
    for (int i = 0; i < 8; ++i) {
        const std::string token = post("config/get_upload_token", as(stranger, {{"bucket", "tarnel"}})).data()["token"];
        std::string file(kFileBytes, '\x42');
        file.replace(0, 4, "\xFF\xD8\xFF\xE0");
        auto res = m_client->Post("/upload", httplib::MultipartFormDataItems{{"token", token, "", ""},
                                                                             {"file", file, "a.jpg", "image/jpeg"}});
        statuses.push_back(res ? res->status : 0);
    }
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 507, 507, 507, 507, 507}));
    EXPECT_LE(stored(before), 3 * kFileBytes);
    EXPECT_FALSE(uploadOf(5000).empty()) << "another player's small upload is taken";
}

// Upload tokens asked for again and again by one account leave a few rows: expired ones go, a
// new one replaces the account's oldest unused one, and a spent one is gone.
TEST_F(AttackTest, TokenRequestsFromOneAccountLeaveAFewRows) {
    const Session stranger = visitor();
    std::vector<std::string> tokens;
    for (int i = 0; i < 200; ++i)
        tokens.push_back(post("config/get_upload_token", as(stranger, {{"bucket", "tarnel"}})).data()["token"]);
    auto upload = [&](const std::string& token) {
        auto res = m_client->Post("/upload",
                                  httplib::MultipartFormDataItems{{"token", token, "", ""},
                                                                  {"file", "\xFF\xD8\xFF\xE0", "a.jpg", "image/jpeg"}});
        return res ? res->status : 0;
    };
    EXPECT_EQ(upload(tokens.front()), 401) << "the oldest made way";
    EXPECT_EQ(upload(tokens.back()), 200) << "the latest serves";
    m_server->advanceClock(2LL * 3600 * 1000);
    // Another account's request clears what expired.
    post("config/get_upload_token", as(visitor(), {{"bucket", "tarnel"}}));
    m_server.reset();
    Database db(testenv::tempDir() / "server" / "gameserver.sqlite3");
    EXPECT_EQ(db.queryInteger("SELECT COUNT(*) FROM upload_tokens"), 1);
}

// An upload form of many small fields, or of a few large ones, is refused as too large, and 40
// of them at once cost the server little memory.
TEST_F(AttackTest, FormFieldsPastTheirCountOrSizeAre413) {
    const std::string boundary = "----fields";
    auto form = [&](int fields, size_t bytes) {
        std::string body;
        for (int i = 0; i < fields; ++i)
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"f" + std::to_string(i) +
                    "\"\r\n\r\n" + std::string(bytes, 'v') + "\r\n";
        body += "--" + boundary + "--\r\n";
        return postHead("/upload", "multipart/form-data; boundary=" + boundary, std::to_string(body.size())) + body;
    };
    const std::string many = form(20000, 8);
    const std::string large = form(3, 4000);
    const double before = residentMiB();
    int sent = 0;
    ASSERT_NO_FATAL_FAILURE(sendAtOnce(
        40, [&](int i) -> const std::string& { return i % 2 ? large : many; }, sent));
    const std::vector<int> fds = m_attackers;
    const double during = residentMiB();
    for (size_t i = 0; i < fds.size(); ++i) {
        SCOPED_TRACE(i % 2 ? "three fields of 4000 bytes" : "20,000 small fields");
        char reply[64] = {};
        pollfd p{fds[i], POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 30000), 1);
        ASSERT_GT(::recv(fds[i], reply, sizeof reply - 1, 0), 12);
        EXPECT_EQ(std::string(reply).rfind("HTTP/1.1 413", 0), 0u) << reply;
    }
    EXPECT_LT(during - before, 40.0);
    EXPECT_EQ(normalRequest().code(), 200);
}

// Connections held past the server's limit: the ones idle longest are cut to make room, so a
// new client is served at once and not when an idle one times out.
TEST_F(AttackTest, PastTheConnectionLimitTheLongestIdleMakeRoom) {
    Options options;
    options.dataDir = testenv::tempDir() / "server";
    options.requestDeadlineMillis = 60000;
    options.maxConnections = 64;
    startServer(options);
    for (int i = 0; i < 120; ++i) {
        const int fd = connectTo(m_server->port());
        ASSERT_GE(fd, 0) << i;
        m_attackers.push_back(fd);
    }
    const Clock::duration slowest = slowestOf20NormalRequests();
    EXPECT_LT(std::chrono::duration<double>(slowest).count(), 1.0) << "the slowest of 20 normal requests";
    pollfd first{m_attackers.front(), POLLIN, 0};
    EXPECT_EQ(::poll(&first, 1, 10000), 1) << "the first connection, idle longest, was cut";
}

// The status of the reply to `request` on a kept-alive connection (0: none came, the
// connection ended first), read to the end of its body.
int exchangeKeptAlive(int fd, const std::string& request) {
    if (!sendAll(fd, request)) return 0;
    std::string got = replyHead(fd, 30000);
    const size_t headEnd = got.find("\r\n\r\n");
    const size_t lengthAt = got.find("Content-Length: ");
    if (got.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos || lengthAt == std::string::npos) return 0;
    const size_t total = headEnd + 4 + std::stoul(got.substr(lengthAt + 16));
    char buffer[16384];
    pollfd p{fd, POLLIN, 0};
    while (got.size() < total && ::poll(&p, 1, 30000) == 1) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return 0;
        got.append(buffer, static_cast<size_t>(n));
    }
    return std::stoi(got.substr(9, 3));
}

// Connections that send their headers and then a body byte now and then, renewed as the server
// ends them, held between seven eighths of the connection limit and the limit: they are cut to
// make room, not a player's connection, new or kept alive, and every normal request is answered
// in time.
TEST_F(AttackTest, TricklingBodiesNearTheLimitLeavePlayersServed) {
    constexpr int kLimit = 128;
    constexpr int kTricklers = kLimit - 8;
    Options options;
    options.dataDir = testenv::tempDir() / "server";
    options.requestDeadlineMillis = 1000;
    options.maxConnections = kLimit;
    startServer(options);
    captureLog();
    const std::string head = postHead("/config/config_v3_ios", "application/x-www-form-urlencoded", "8000");
    auto open = [&] {
        const int fd = connectTo(m_server->port());
        if (fd >= 0) sendAll(fd, head);
        return fd;
    };
    std::vector<int> fds;
    for (int i = 0; i < kTricklers; ++i) {
        fds.push_back(open());
        ASSERT_GE(fds.back(), 0) << i;
    }
    std::atomic<bool> stop{false};
    std::atomic<int> renewed{0};
    std::thread attacker([&] {
        while (!stop) {
            // A byte each, then the ones the server ended are opened again.
            for (int& fd : fds) {
                char buffer[4096];
                while (fd >= 0 && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
                }
                if (fd < 0 || !sendAll(fd, "a") || endedByServer(fd)) {
                    if (fd >= 0) ::close(fd);
                    fd = open();
                    ++renewed;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    Clock::duration slowest{};
    int unanswered = 0;
    const std::string body = formBody("config/config_v3_ios", common());
    const std::string request =
        postHead("/config/config_v3_ios", "application/x-www-form-urlencoded", std::to_string(body.size())) + body;
    int keptAlive = connectTo(m_server->port());
    for (int probe = 0; probe < 20; ++probe) {
        SCOPED_TRACE(probe);
        // On a connection kept alive, idle a moment between its requests (opened again, as
        // clients do, when the server has closed it meanwhile) ...
        if (endedByServer(keptAlive)) {
            ::close(keptAlive);
            keptAlive = connectTo(m_server->port());
        }
        auto start = Clock::now();
        const int status = exchangeKeptAlive(keptAlive, request);
        slowest = std::max(slowest, Clock::now() - start);
        unanswered += status == 0;
        EXPECT_EQ(status, 200) << "kept alive";
        if (status != 200) {
            ::close(keptAlive);
            keptAlive = connectTo(m_server->port());
        }
        // ... and on a connection of its own.
        start = Clock::now();
        Result r = normalRequest();
        slowest = std::max(slowest, Clock::now() - start);
        unanswered += r.status == 0;
        EXPECT_EQ(r.code(), 200) << r.status << " " << r.body;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    ::close(keptAlive);
    stop = true;
    attacker.join();
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    EXPECT_EQ(unanswered, 0) << "requests dropped without a reply";
    EXPECT_LT(std::chrono::duration<double>(slowest).count(), 1.0) << "the slowest of 40 normal requests";
    EXPECT_GT(renewed, 0) << "the trickling connections were cut";
    const int said = logged("near the connection limit");
    EXPECT_GE(said, 1) << "the cuts are logged";
    EXPECT_LE(said, 2) << "once per episode";
}

// A free-space floor above what the disk has: uploads are refused with a log line said once,
// while the database's writes go on.
TEST_F(AttackTest, BelowTheFreeSpaceFloorUploadsAreRefusedFirst) {
    Options options;
    options.dataDir = testenv::tempDir() / "server";
    options.minFreeBytes = uint64_t(1) << 62;
    startServer(options);
    captureLog();
    const Session player = visitor();
    for (int i = 0; i < 3; ++i) {
        const std::string token = post("config/get_upload_token", as(player, {{"bucket", "tarnel"}})).data()["token"];
        auto res = m_client->Post("/upload",
                                  httplib::MultipartFormDataItems{{"token", token, "", ""},
                                                                  {"file", "\xFF\xD8\xFF\xE0", "a.jpg", "image/jpeg"}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 507) << res->body;
    }
    EXPECT_EQ(
        post("top_list_v2/update_score", as(player, {{"length", "50"}, {"kill", "1"}, {"game_mode", "1"}})).code(),
        200);
    EXPECT_EQ(logged("uploads refused"), 1);
    EXPECT_EQ(spooledBytes(testenv::tempDir() / "server" / "files"), 0u);
}

// The share QR code of every Host a client names: the reply only names it; it is drawn when
// fetched, the latest 64 are kept, and a name the server did not make is nothing to draw.
TEST(SharedQrCodeTest, EveryHostGetsItsCodeAndTheLatest64AreKept) {
    std::string error;
    auto content = Content::load(testenv::sourceDir() / "resources" / "server", error);
    ASSERT_TRUE(content) << error;
    GameStore store(testenv::tempDir() / "store", std::move(*content), [] { return int64_t(0); });
    Params none;
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) {
        const std::string base = "http://host" + std::to_string(i) + ".example:8000/";
        Reply r = store.handle("config/get_share_qr_code_url", none, base);
        ASSERT_EQ(r.code, 200);
        const std::string url = r.data.value("share_qr_code_url", "");
        ASSERT_EQ(url.rfind(base + "res/", 0), 0u) << url;
        names.push_back(url.substr(url.rfind('/') + 1));
    }
    QrCodes& codes = store.qrCodes();
    EXPECT_EQ(codes.keptCount(), 0u) << "a reply draws nothing";
    for (const std::string& name : names) {
        auto png = store.image(name);
        ASSERT_TRUE(png) << name;
        EXPECT_EQ(png->compare(0, 4, "\x89PNG"), 0);
    }
    EXPECT_EQ(codes.keptCount(), QrCodes::kKept);
    EXPECT_EQ(codes.drawings(), names.size());
    // The latest ones come from what is kept, the first ones are drawn again.
    for (size_t i = names.size() - QrCodes::kKept; i < names.size(); ++i) EXPECT_TRUE(codes.kept(names[i])) << i;
    EXPECT_FALSE(codes.kept(names.front()));
    ASSERT_TRUE(store.image(names.back()));
    EXPECT_EQ(codes.drawings(), names.size()) << "a recent code is served from what is kept";
    ASSERT_TRUE(store.image(names.front()));
    EXPECT_EQ(codes.drawings(), names.size() + 1);
    EXPECT_EQ(codes.keptCount(), QrCodes::kKept);
    // Names the server did not make: malformed, a host's name without its digest, a digest of
    // another server's key, a digest of another host.
    QrCodes other;
    const std::string host = platform::crypto::hex("host1.example:8000");
    const std::string mine = names[1];
    const std::string digest = mine.substr(mine.rfind('_') + 1);
    for (const std::string& name :
         {std::string("share_qr_.png"), std::string("share_qr_zz.png"), "share_qr_" + host + ".png",
          other.nameFor("host1.example:8000"), "share_qr_" + platform::crypto::hex("evil.example:80") + "_" + digest,
          mine.substr(0, mine.size() - 4) + ".PNG"})
        EXPECT_FALSE(store.image(name)) << name;
    EXPECT_EQ(codes.drawings(), names.size() + 1) << "nothing is drawn for a name not made here";
}

// Once the server's addresses are known, a request is handed the code of the address it reached
// the server under when the server answers there, in any letter case, and the code of the
// server's own address under any other name: as many codes as addresses, however many names.
TEST(SharedQrCodeTest, OnlyTheServersOwnAddressesHaveCodesOfTheirOwn) {
    std::string error;
    auto content = Content::load(testenv::sourceDir() / "resources" / "server", error);
    ASSERT_TRUE(content) << error;
    GameStore store(testenv::tempDir() / "store", std::move(*content), [] { return int64_t(0); });
    store.setServerAddress("127.0.0.1", 8000);
    const struct {
        const char* host;
        const char* codeOf;  // the address the code is drawn for
    } cases[] = {
        {"127.0.0.1:8000", "127.0.0.1:8000"},     {"localhost:8000", "localhost:8000"},
        {"LocalHost:8000", "localhost:8000"},     {"[::1]:8000", "[::1]:8000"},
        {"host1.example:8000", "127.0.0.1:8000"}, {"localhost:8001", "127.0.0.1:8000"},
        {"localhost", "127.0.0.1:8000"},          {"127.0.0.1:80", "127.0.0.1:8000"},
    };
    std::set<std::string> names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const std::string base = std::string("http://") + c.host + "/";
        Reply r = store.handle("config/get_share_qr_code_url", Params(), base);
        ASSERT_EQ(r.code, 200);
        const std::string url = r.data.value("share_qr_code_url", "");
        ASSERT_EQ(url.rfind(base + "res/", 0), 0u) << "fetched where the request came: " << url;
        const std::string name = url.substr(url.rfind('/') + 1);
        EXPECT_EQ(name.rfind("share_qr_" + platform::crypto::hex(c.codeOf) + "_", 0), 0u) << name;
        ASSERT_TRUE(store.image(name));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(store.qrCodes().drawings(), 3u) << "each drawn once, then kept";
}

}  // namespace attacks_test
}  // namespace gameserver::testing
