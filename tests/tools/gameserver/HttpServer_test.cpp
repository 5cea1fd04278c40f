// The HTTP front on its own: what it promises a handler whatever the connection does.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/tools/gameserver/ServerFixture.h"
#include "tools/gameserver/HttpServer.h"

namespace gameserver::testing {
namespace httpserver_test {

// A deferred request whose connection ends just as it comes round again (a stop or a client
// gone at that moment; the hook makes it so every time) still ends its deferral, once.
TEST(HttpServerTest, ADeferralEndsOnceWhenItsConnectionEndsAtTheResume) {
    std::atomic<int> ended{0}, served{0};
    HttpServer server(
        HttpServer::Limits{},
        [](const HttpRequest&) {
            BodyPolicy p;
            p.maxBytes = 1024;
            return p;
        },
        [&](HttpRequest& req, HttpReply& res) {
            if (req.resumed) {
                ++served;
                return res.set("late", "text/plain");
            }
            Deferral wait;
            wait.ready = [] { return true; };
            wait.onResume = [&] { ++ended; };
            res.defer = std::move(wait);
        });
    std::atomic<bool> resumed{false};
    server.setResumeHook([&] {
        resumed = true;
        return false;
    });
    const int port = server.start("127.0.0.1", 0);
    ASSERT_NE(port, 0);
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    const std::string request = "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!resumed && std::chrono::steady_clock::now() < giveUp) {
        server.wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(resumed);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 30000), 1);
    char byte;
    EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << "the connection ended without a reply";
    ::close(fd);
    server.stop();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(served, 0);
}

}  // namespace httpserver_test
}  // namespace gameserver::testing
