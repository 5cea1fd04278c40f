// How the server frames requests that HTTP/1.1 allows only one reading of, or none: each is
// answered at once (the server's deadline is a minute here, so a reply that waits for it never
// comes in time), and a request it refuses for its framing closes the connection, so that no
// byte after it is read as another request.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "tests/tools/gameserver/ServerFixture.h"

namespace gameserver::testing {
namespace framing_test {

// Everything the server sends until it closes the connection or stays silent for `quietMs`.
std::string readUntilQuiet(int fd, int quietMs) {
    std::string got;
    char buffer[65536];
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, quietMs) == 1) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            got += "<closed>";
            break;
        }
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

class FramingTest : public ServerFixture {
protected:
    void SetUp() override {
        Options options;
        options.dataDir = testenv::tempDir() / "server";
        options.requestDeadlineMillis = 60000;
        startServer(options);
    }

    // Sends `raw` on a connection of its own and reads what comes back.
    std::string exchange(const std::string& raw) {
        const int fd = connectTo(m_server->port());
        EXPECT_GE(fd, 0);
        if (fd < 0) return "";
        sendAll(fd, raw);
        // The first reply comes within the read's bound; what follows it, soon after.
        std::string got = readUntilQuiet(fd, 20000);
        ::close(fd);
        return got;
    }
};

const std::string kForm = "Content-Type: application/x-www-form-urlencoded\r\n";
const std::string kNext = "GET /share HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

TEST_F(FramingTest, RequestsOfAmbiguousFramingAreRefusedAtOnceAndClosed) {
    const std::string body = formBody("config/config_v3_ios", common());
    const std::string post = "POST /config/config_v3_ios HTTP/1.1\r\nHost: 127.0.0.1\r\n" + kForm;
    auto chunked = [](const std::string& bytes) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
        return size + bytes + "\r\n0\r\n\r\n";
    };
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    struct Case {
        const char* what;
        std::string raw;
        const char* status;
        const char* problem;  // in the reply's body ("": a bare reply)
    };
    const Case cases[] = {
        {"Transfer-Encoding beside Content-Length",
         post + "Transfer-Encoding: chunked\r\nContent-Length: " + std::to_string(chunked(body).size()) + "\r\n\r\n" +
             chunked(body) + kNext,
         "400", "a Transfer-Encoding beside a Content-Length"},
        {"two different Content-Lengths",
         post + "Content-Length: " + std::to_string(body.size()) + "\r\nContent-Length: 3\r\n\r\n" + body + kNext,
         "400", "Content-Length headers that differ"},
        {"an unknown transfer coding", post + "Transfer-Encoding: gzip\r\n\r\n" + body, "501",
         "a transfer coding other than chunked"},
        {"an unknown coding before chunked", post + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked(body), "501",
         "a transfer coding other than chunked"},
        {"a bare CR inside a header", "GET /share HTTP/1.1\r\nHost: 127.0.0.1\rX-Other: 1\r\n\r\n" + kNext, "400",
         "a control byte in a header"},
        {"%00 in the path", "GET /res/skin1_head.png%00.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + kNext, "400",
         "a control byte or a space in the request target"},
        {"%0a in the path", "GET /res/skin1_head.png%0a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + kNext, "400",
         "a control byte or a space in the request target"},
        {"a NUL in a header value",
         post + "X-Other: a" + std::string(1, '\0') + "b\r\n" + length + "\r\n" + body + kNext, "400", "a NUL"},
        {"a NUL in the request line",
         "GET /sh" + std::string(1, '\0') + "are HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + kNext, "400", "a NUL"},
        {"whitespace before a header's colon",
         post + "Transfer-Encoding : chunked\r\n" + length + "\r\n" + body + kNext, "400",
         "whitespace before a header's colon"},
        {"an obs-folded Content-Length",
         post + "Content-Length:\r\n " + std::to_string(body.size()) + "\r\n\r\n" + body + kNext, "400",
         "a folded header line"},
        {"no Host in HTTP/1.1", "POST /config/config_v3_ios HTTP/1.1\r\n" + kForm + length + "\r\n" + body + kNext,
         "400", "no Host header"},
        {"two Hosts", post + "Host: evil.example\r\n" + length + "\r\n" + body + kNext, "400",
         "more than one Host header"},
        // The library closes such a connection itself, before any request reaches the server.
        {"a request line that is not HTTP", "GARBAGE\r\n\r\n", "400", "a request line that is not HTTP"},
        {"a chunked body far over its limit",
         post + "Transfer-Encoding: chunked\r\n\r\n" +
             [] {
                 std::string chunks;
                 const std::string piece(1 << 20, 'a');
                 for (int i = 0; i < 20; ++i) chunks += "100000\r\n" + piece + "\r\n";
                 return chunks;
             }(),
         "413", "a body far larger than the server takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = exchange(c.raw);
        EXPECT_EQ(got.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << got.substr(0, 200);
        EXPECT_EQ(got.find("HTTP/1.1", 1), std::string::npos) << "the bytes after it were served: " << got;
        EXPECT_NE(got.find(std::string("\r\n\r\n") + (*c.problem ? "the request is refused" : "")), std::string::npos)
            << got.substr(0, 300);
        EXPECT_NE(got.find(c.problem), std::string::npos) << got.substr(0, 300);
        EXPECT_EQ(got.size() >= 8 ? got.substr(got.size() - 8) : got, "<closed>") << "the connection is closed";
    }
}

// On a kept-alive connection too, once its first request has been answered.
TEST_F(FramingTest, ARequestLineThatIsNotHttpAfterAnAnsweredOneIsRefusedAndClosed) {
    const int fd = connectTo(m_server->port());
    ASSERT_GE(fd, 0);
    sendAll(fd, kNext);
    pollfd replied{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&replied, 1, 20000), 1);
    const std::string first = readUntilQuiet(fd, 200);
    EXPECT_EQ(first.rfind("HTTP/1.1 200", 0), 0u) << first.substr(0, 200);
    sendAll(fd, "GARBAGE\r\n\r\n");
    const std::string got = readUntilQuiet(fd, 20000);
    ::close(fd);
    EXPECT_EQ(got.rfind("HTTP/1.1 400", 0), 0u) << got.substr(0, 200);
    EXPECT_NE(got.find("a request line that is not HTTP"), std::string::npos) << got.substr(0, 300);
    EXPECT_EQ(got.size() >= 8 ? got.substr(got.size() - 8) : got, "<closed>") << "the connection is closed";
}

TEST_F(FramingTest, AnAbsoluteTargetIsServedLikeItsPath) {
    const std::string port = std::to_string(m_server->port());
    const std::string got = exchange("GET http://127.0.0.1:" + port +
                                     "/share HTTP/1.1\r\nHost: other.example\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(got.rfind("HTTP/1.1 200", 0), 0u) << got.substr(0, 200);
    const std::string body = formBody("config/get_share_qr_code_url", common());
    const std::string qr =
        exchange("POST HTTP://127.0.0.1:" + port + "/config/get_share_qr_code_url HTTP/1.1\r\nHost: other.example\r\n" +
                 kForm + "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(qr.rfind("HTTP/1.1 200", 0), 0u) << qr.substr(0, 200);
    // The target's authority stands in the URLs handed out, not the Host header.
    EXPECT_NE(qr.find("\"http://127.0.0.1:" + port + "/res/share_qr_"), std::string::npos) << qr;
}

}  // namespace framing_test
}  // namespace gameserver::testing
