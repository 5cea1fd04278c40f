#pragma once
// The game server's HTTP front over GNU libmicrohttpd: the library parses each request as its bytes
// come (headers, fixed-length and chunked bodies), bounds the connections and the memory of each,
// ends idle ones and streams the replies. What it leaves to this class: the framing checks the
// library lets pass (a Transfer-Encoding beside a Content-Length, differing lengths, a NUL or a
// folded line, whitespace before a colon, a missing or repeated Host, transfer codings other than
// chunked, control bytes in a header or in the path, absolute targets; a request line the library
// closes on without a word is answered as it closes), a deadline for a request's headers and body
// together, bodies held within a limit set per request (in memory, or a form's file field written
// to disk as it comes, once its token is good), room made near the connection limit by cutting what
// holds the server longest for the least (idle, slow or long-unfinished connections, a batch at a
// time), and replies that wait (a delay, a hold) without taking a thread. The library's header
// stays inside HttpServer.cpp.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tools/gameserver/BodyPolicy.h"
#include "tools/gameserver/HttpReply.h"
#include "tools/gameserver/HttpRequest.h"

namespace gameserver {

class HttpServer {
public:
    struct Limits {
        // From a connection's opening (or the end of its previous reply plus idleTimeout) to the
        // last byte of the request: a request unfinished then is answered 408 and closed.
        std::chrono::milliseconds requestDeadline{3000};
        // A kept-alive connection that sends nothing this long is closed (whole seconds).
        std::chrono::seconds idleTimeout{5};
        // Past seven eighths of this, each new connection cuts a batch of those that hold the
        // server longest for the least: waiting for a request past `headerGrace` (from their
        // opening or their last reply), receiving a body slower than `floorBytesPerSecond` once
        // `headerGrace` has passed since its headers, or held `longHold` without finishing a
        // request. Each is answered 503 as it closes; a request that has all arrived is served.
        size_t maxConnections = 4096;
        std::chrono::milliseconds headerGrace{500};
        std::chrono::milliseconds longHold{1000};
        uint64_t floorBytesPerSecond = 4096;
        size_t memoryPerConnection = 32 * 1024;  // headers and the library's buffers
        // File bytes held for all requests together while their tokens are not yet known.
        size_t maxUnverifiedBytes = 4 * 1024 * 1024;
        unsigned threads = 0;  // 0: four per core
    };
    using Policy = std::function<BodyPolicy(const HttpRequest&)>;
    using Handler = std::function<void(HttpRequest&, HttpReply&)>;

    HttpServer(Limits limits, Policy policy, Handler handler);
    ~HttpServer();  // stops serving
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host:port (0: a free port); the bound port, or 0. Nothing is served yet.
    int listen(const std::string& host, int port);
    // Serves on the bound port; false when the library cannot start.
    bool serve();
    // Both.
    int start(const std::string& host, int port);
    // Lets every deferred request go (served as resumed), then closes every connection; returns
    // once the threads have ended.
    void stop();
    // Checks the `ready` of every deferred request.
    void wake();
    size_t openConnections() const;
    // For tests: runs on a library thread when a deferred request comes round again, before it
    // is served; a hook that returns false ends the connection there, as a stop or a client
    // gone at that moment would.
    void setResumeHook(std::function<bool()> hook);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace gameserver
