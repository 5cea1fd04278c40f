#pragma once
// The game server's HTTP front: cpp-httplib's routing and replies over connections of its own.
// One thread accepts the connections and reads each request whole, headers and body, within a
// deadline; only a complete request goes to a worker, which writes its reply into a buffer that
// the same thread then sends. So a client that sends or reads slowly holds a connection, never
// a worker, and is let go at its deadline.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>

namespace gameserver {

class BufferedServer : public httplib::Server {
public:
    struct Limits {
        // From a request's first byte to its last: a request still unfinished then is answered
        // 408 and its connection closed.
        std::chrono::milliseconds requestDeadline{3000};
        // How long a kept-alive connection may wait for its next request.
        std::chrono::milliseconds idleTimeout{5000};
        // How long the sending of one reply may take.
        std::chrono::milliseconds replyDeadline{10000};
        size_t maxHeaderBytes = 64 * 1024;
        size_t workers = 32;
        // Beyond this many open connections, new ones wait in the listen queue.
        size_t maxConnections = 512;
    };

    // A body above set_payload_max_length() is read and dropped; the library then answers 413.
    explicit BufferedServer(Limits limits);
    ~BufferedServer() override;  // stops serving

    // Serves on the socket that bind_to_port() or bind_to_any_port() bound. False when none is
    // bound or it serves already.
    bool startServing();
    // Closes the listening socket and every connection; returns once the threads have ended (a
    // worker first finishes the request it serves).
    void stopServing();
    bool isServing() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace gameserver
