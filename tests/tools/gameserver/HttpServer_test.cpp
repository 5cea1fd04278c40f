// The HTTP front on its own: what it promises a handler whatever the connection does.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// The descriptor of this process's socket bound to `port`; -1 when there is none.
int socketOnPort(int port) {
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_family == AF_INET &&
            ntohs(address.sin_port) == port)
            return fd;
    }
    return -1;
}

// A start that fails for want of descriptors, early (one thread: before the library sets the
// socket up) or late (a pool: after it has, and closed it): the listening socket is closed once,
// by the library or by the server, and a descriptor that took its number meanwhile is left alone.
TEST(HttpServerTest, AFailedStartClosesTheListeningSocketOnce) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        HttpServer::Limits limits;
        limits.threads = threads;
        auto server = std::make_unique<HttpServer>(
            limits, [](const HttpRequest&) { return BodyPolicy(); }, [](HttpRequest&, HttpReply&) {});
        const int port = server->listen("127.0.0.1", 0);
        ASSERT_NE(port, 0);
        const int listening = socketOnPort(port);
        ASSERT_GE(listening, 0);
        // No descriptor left to open: the lowest free number becomes the limit.
        const int lowest = ::dup(0);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit none = saved;
        none.rlim_cur = static_cast<rlim_t>(lowest);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        const bool served = server->serve();
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        ASSERT_FALSE(served);
        // Where the library closed it, another file takes the number before the server goes.
        int standIn = -1;
        struct stat standInStat {};
        if (::fcntl(listening, F_GETFD) == -1) {
            standIn = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ASSERT_GE(standIn, 0);
            if (standIn != listening) {
                ASSERT_EQ(::dup3(standIn, listening, O_CLOEXEC), listening);
                ::close(standIn);
                standIn = listening;
            }
            ASSERT_EQ(::fstat(standIn, &standInStat), 0);
        }
        server.reset();
        if (standIn >= 0) {
            struct stat now {};
            ASSERT_EQ(::fstat(standIn, &now), 0) << "the number was closed twice";
            EXPECT_EQ(now.st_ino, standInStat.st_ino);
            ::close(standIn);
        } else {
            EXPECT_EQ(::fcntl(listening, F_GETFD), -1) << "the listening socket was left open";
        }
    }
}

}  // namespace httpserver_test
}  // namespace gameserver::testing
