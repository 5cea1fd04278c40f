/*
 * Serves HTTP with cpp-httplib's request handling, but over connections this code manages itself
 * with non-blocking sockets and poll. One loop thread accepts connections, reads each one's bytes
 * and frames them into a whole request, using Content-Length or chunked encoding and the header
 * and body limits. It then queues the request as a Job under the mutex for a pool of worker
 * threads. Each worker runs the library on an in-memory stream and pushes the reply as a Done,
 * then wakes the loop through an eventfd; the loop sends the reply and reads the next request or
 * closes. Each connection state has its own deadline, and startServing needs a socket the library
 * has already bound.
 */
#include "tools/gameserver/BufferedServer.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Log.h"

namespace gameserver {

namespace {

using Clock = std::chrono::steady_clock;

// Sent at most once per request, after its headers are in and before its body, when the client
// asked to wait for the go-ahead.
constexpr const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// Sent without waiting, just before close, to a connection whose deadline passed while a request
// was still arriving or being discarded.
constexpr const char* kTimedOut = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
// How long accepting pauses when the process is out of file descriptors.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// The numeric address and port of a socket address.
void describe(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
    // If getnameinfo fails, `ip` and `port` keep the values they had, which for a new Connection
    // are empty and 0.
    char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

// Only ASCII letters change, so header names and values compare case-blind: "Content-Length"
// matches "content-length".
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Strips spaces and tabs at both ends, and an all-blank text gives "": "  chunked\t" gives
// "chunked".
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// At most 18 digits keeps the value below 10^18, inside uint64_t, so stoull cannot throw. A sign,
// a space or an empty text gives nothing: "42" gives 42 and "-1" gives nothing.
std::optional<uint64_t> decimal(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

// How far a buffer holds a request.
struct Frame {
    enum class State {
        Incomplete,
        Complete,  // `length` bytes are the whole request
        TooLarge,  // the headers end at `headerEnd`; the body of `bodyLength` bytes is above the limit
        Invalid,   // no request the server can frame: served as it is, and the connection closed
    };
    State state = State::Incomplete;
    size_t headerEnd = 0;  // 0 while the headers have not ended
    // Set only when Complete: the bytes from the buffer's start to the end of the request, its
    // body included.
    size_t length = 0;
    // The Content-Length value, 0 without one; it stays 0 for a chunked body.
    uint64_t bodyLength = 0;
    bool expectsContinue = false;
    size_t expectLine = 0, expectLineEnd = 0;  // where the "Expect" header line is
};

// Where the chunked body starting at `at` ends (after its trailers); nothing while incomplete.
// Sets `invalid` or `tooLarge` when it cannot be a body the server takes.
std::optional<size_t> chunkedEnd(const std::string& buffer, size_t at, size_t maxBody, bool& invalid, bool& tooLarge) {
    // Sums the chunk sizes as they arrive, so a body over the limit is refused before all of it
    // has been received.
    uint64_t total = 0;
    while (true) {
        const size_t lineEnd = buffer.find('\n', at);
        if (lineEnd == std::string::npos) return std::nullopt;
        // The size text ends at a ';' (a chunk extension) or at the line's end, whichever comes
        // first; a '\r' survives the trim and is popped next.
        std::string sizeText = trimmed(buffer.substr(at, std::min(buffer.find(';', at), lineEnd) - at));
        if (!sizeText.empty() && sizeText.back() == '\r') sizeText.pop_back();
        // Up to 15 hex digits keeps a size below 2^60, so stoull cannot overflow.
        if (sizeText.empty() || sizeText.size() > 15 ||
            sizeText.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            invalid = true;
            return std::nullopt;
        }
        const uint64_t size = std::stoull(sizeText, nullptr, 16);
        at = lineEnd + 1;
        // A zero-size chunk ends the data; only trailers follow.
        if (size == 0) break;
        total += size;
        if (total > maxBody) {
            tooLarge = true;
            return std::nullopt;
        }
        // Waits until the chunk's data and two more bytes for its line ending are in: a 5-byte
        // chunk at offset 10 needs at least 17 bytes.
        if (buffer.size() < at + size + 2) return std::nullopt;
        at += size;
        // Skips a CRLF or a bare LF after the data.
        at = buffer[at] == '\r' ? at + 2 : at + 1;
    }
    // Trailers, up to an empty line.
    while (true) {
        const size_t lineEnd = buffer.find('\n', at);
        if (lineEnd == std::string::npos) return std::nullopt;
        // An empty line, bare or with '\r', ends the trailers; the offset returned, just past it,
        // is the request's whole length.
        const bool empty = lineEnd == at || (lineEnd == at + 1 && buffer[at] == '\r');
        at = lineEnd + 1;
        if (empty) return at;
    }
}

// Scans the header lines from the buffer's start. The state stays Incomplete until the headers and
// the body they announce have both arrived.
Frame frame(const std::string& buffer, size_t maxHeader, size_t maxBody) {
    Frame f;
    std::optional<uint64_t> contentLength;
    bool chunked = false, invalid = false;
    size_t at = 0;
    for (bool first = true;; first = false) {
        const size_t lineEnd = buffer.find('\n', at);
        // No line end within maxHeader bytes: once the buffer holds that many bytes the headers
        // cannot end in time, so the request is Invalid; otherwise it waits for more.
        if (lineEnd == std::string::npos || lineEnd >= maxHeader) {
            if (buffer.size() >= maxHeader) f.state = Frame::State::Invalid;
            return f;
        }
        std::string line = buffer.substr(at, lineEnd - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t lineStart = at;
        at = lineEnd + 1;
        if (line.empty()) break;
        const size_t colon = line.find(':');
        // The request line and lines without a colon are passed on to the library as they are, but
        // not read here.
        if (first || colon == std::string::npos) continue;
        const std::string name = lowerAscii(trimmed(line.substr(0, colon)));
        const std::string value = lowerAscii(trimmed(line.substr(colon + 1)));
        if (name == "content-length") {
            auto n = decimal(value);
            // A value that is not decimal is invalid, as is a repeat with a different value; the
            // same value twice is taken.
            if (!n || (contentLength && *contentLength != *n)) invalid = true;
            contentLength = n;
        } else if (name == "transfer-encoding") {
            // A Transfer-Encoding without "chunked" makes the request invalid, and a later such
            // header replaces an earlier one's flag.
            chunked = value.find("chunked") != std::string::npos;
            invalid |= !chunked;
        } else if (name == "expect" && value == "100-continue") {
            f.expectsContinue = true;
            f.expectLine = lineStart;
            f.expectLineEnd = at;
        }
    }
    f.headerEnd = at;
    // A request with both chunked encoding and a Content-Length cannot be framed one way, so it is
    // Invalid.
    if (invalid || (chunked && contentLength)) {
        f.state = Frame::State::Invalid;
        return f;
    }
    if (chunked) {
        bool tooLarge = false;
        auto end = chunkedEnd(buffer, at, maxBody, invalid, tooLarge);
        // A chunked body the server will not take cannot be skipped by its length: served as it is.
        if (invalid || tooLarge) f.state = Frame::State::Invalid;
        // chunkedEnd returns nothing whenever it sets a flag, so Complete never replaces Invalid.
        if (end) {
            f.state = Frame::State::Complete;
            f.length = *end;
        }
        return f;
    }
    // Without Content-Length the request has no body.
    f.bodyLength = contentLength.value_or(0);
    if (f.bodyLength > maxBody) {
        f.state = Frame::State::TooLarge;
    } else if (buffer.size() - at >= f.bodyLength) {
        f.state = Frame::State::Complete;
        f.length = at + static_cast<size_t>(f.bodyLength);
    }
    return f;
}

// A buffered request for the library to read, and the reply it writes.
class BufferStream : public httplib::Stream {
public:
    // Keeps references: the request, the reply and both address strings must outlive the stream,
    // as the Job's fields do during work().
    BufferStream(const std::string& request, std::string& reply, const std::string& remoteIp, int remotePort,
                 const std::string& localIp, int localPort, int fd)
        : m_request(request),
          m_reply(reply),
          m_remoteIp(remoteIp),
          m_localIp(localIp),
          m_remotePort(remotePort),
          m_localPort(localPort),
          m_fd(fd) {}

    // Readable until every buffered byte has been read; the socket is never polled.
    bool is_readable() const override { return m_at < m_request.size(); }
    bool is_writable() const override { return true; }
    // Copies at most what remains and returns 0 once the request is used up.
    ssize_t read(char* ptr, size_t size) override {
        const size_t n = std::min(size, m_request.size() - m_at);
        std::memcpy(ptr, m_request.data() + m_at, n);
        m_at += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        m_reply.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = m_remoteIp;
        port = m_remotePort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = m_localIp;
        port = m_localPort;
    }
    // The real descriptor is given to the library, though reads and writes never touch it.
    socket_t socket() const override { return m_fd; }

private:
    const std::string& m_request;
    std::string& m_reply;
    const std::string &m_remoteIp, &m_localIp;
    int m_remotePort, m_localPort, m_fd;
    // Offset of the next request byte to read.
    size_t m_at = 0;
};

}  // namespace

struct BufferedServer::Impl {
    struct Connection {
        // Reading gathers bytes; Discarding drops a body above the limit; Serving waits for a
        // worker and is not polled; Replying sends `out`.
        enum class State { Reading, Discarding, Serving, Replying };
        int fd = -1;
        std::string remoteIp, localIp;
        int remotePort = 0, localPort = 0;
        State state = State::Reading;
        std::string in;  // received and not yet served
        std::string out;
        // Bytes of `out` already written, so a partial send resumes there.
        size_t sent = 0;
        // When expire() ends the connection; reset to the idle, request or reply deadline as the
        // state changes.
        Clock::time_point deadline;
        bool requestStarted = false;  // a byte of the next request has arrived
        bool continueSent = false;
        uint64_t discardLeft = 0;  // of a body above the limit
        bool closeAfterReply = false;
        bool peerClosed = false;
    };
    // Copies the connection's details because the workers never touch `connections`, which belongs
    // to the loop thread.
    struct Job {
        uint64_t id;
        std::string request;
        std::string remoteIp, localIp;
        int remotePort, localPort, fd;
        bool close;
    };
    // `close` tells the loop to close the connection once the reply has been sent.
    struct Done {
        uint64_t id;
        std::string reply;
        bool close;
    };

    BufferedServer& owner;
    Limits limits;
    int wake = -1;  // an eventfd: the workers' replies are ready, or stopping
    std::atomic<bool> serving{false};
    std::atomic<bool> stopping{false};
    std::thread loop;
    std::vector<std::thread> workers;

    std::mutex mutex;  // guards the queues
    std::condition_variable jobsReady;
    std::deque<Job> jobs;
    std::vector<Done> done;

    // Of the loop thread only.
    std::unordered_map<uint64_t, Connection> connections;
    uint64_t nextId = 1;
    Clock::time_point acceptPausedUntil;

    Impl(BufferedServer& server, Limits l) : owner(server), limits(l) {}

    // Read on each call, so the library's payload limit applies as it currently stands.
    size_t maxBody() const { return owner.payload_max_length_; }

    // Adds 1 to the eventfd's counter, which makes it readable and wakes the poll in run().
    void signal() {
        uint64_t one = 1;
        (void)!::write(wake, &one, sizeof one);
    }

    void run() {
        std::vector<pollfd> polled;
        std::vector<uint64_t> ids;
        // Each pass rebuilds the poll list: slot 0 is the eventfd, slot 1 the listening socket,
        // then one slot per connection not being served, with ids[i] matching polled[i + 2].
        while (!stopping) {
            const auto now = Clock::now();
            polled.clear();
            ids.clear();
            polled.push_back({wake, POLLIN, 0});
            // While full or paused, the listening slot holds -1, which poll ignores, so new
            // clients wait in the listen queue.
            const bool accepting = connections.size() < limits.maxConnections && now >= acceptPausedUntil;
            polled.push_back({accepting ? owner.svr_sock_.load() : -1, POLLIN, 0});
            // Waits at most one second, or until the earliest deadline or the end of an accept
            // pause.
            Clock::time_point next = now + std::chrono::seconds(1);
            if (!accepting && now < acceptPausedUntil) next = std::min(next, acceptPausedUntil);
            for (auto& [id, c] : connections) {
                if (c.state == Connection::State::Serving) continue;
                polled.push_back(
                    {c.fd, static_cast<short>(c.state == Connection::State::Replying ? POLLOUT : POLLIN), 0});
                ids.push_back(id);
                next = std::min(next, c.deadline);
            }
            // duration_cast truncates, so 1 ms is added so that poll does not wake just before a
            // deadline: 2.5 ms becomes 2, then 3.
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
            if (::poll(polled.data(), polled.size(), static_cast<int>(std::max<int64_t>(wait, 0))) < 0 &&
                errno != EINTR) {
                platform::Log::error(std::string("gameserver: poll: ") + std::strerror(errno));
                break;
            }
            // Connections that get a reply here were Serving, so they have no slot in `ids` and
            // are not handled twice in this pass.
            if (polled[0].revents) takeReplies();
            if (polled[1].revents) accept();
            for (size_t i = 0; i < ids.size(); ++i) {
                if (!polled[i + 2].revents) continue;
                // Looked up again because an earlier step in this pass may have closed it.
                auto it = connections.find(ids[i]);
                if (it == connections.end()) continue;
                if (it->second.state == Connection::State::Replying)
                    send(ids[i]);
                else
                    receive(ids[i]);
            }
            expire();
        }
        // On stop, every open connection is closed without a reply.
        for (auto& [id, c] : connections) ::close(c.fd);
        connections.clear();
    }

    // Takes every pending connection until accept4 fails, usually with EAGAIN on the empty queue,
    // or the limit is reached.
    void accept() {
        while (connections.size() < limits.maxConnections) {
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            int fd = ::accept4(owner.svr_sock_.load(), reinterpret_cast<sockaddr*>(&address), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Out of descriptors or memory, the listening socket stays readable, so accepting
                // pauses for kAcceptPause rather than spinning; any other failure only ends this
                // round.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    acceptPausedUntil = Clock::now() + kAcceptPause;
                return;
            }
            // Turns Nagle's algorithm off so that small replies leave at once; a failure is
            // ignored.
            int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            Connection c;
            c.fd = fd;
            describe(address, length, c.remoteIp, c.remotePort);
            sockaddr_storage local{};
            socklen_t localLength = sizeof local;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0)
                describe(local, localLength, c.localIp, c.localPort);
            c.deadline = Clock::now() + limits.idleTimeout;
            // Ids only grow and are never reused, so a late reply for a closed connection finds
            // nothing.
            connections.emplace(nextId++, std::move(c));
        }
    }

    // Closing an id that is no longer present does nothing.
    void close(uint64_t id) {
        auto it = connections.find(id);
        if (it == connections.end()) return;
        ::close(it->second.fd);
        connections.erase(it);
    }

    // Ends the connections whose time is up; one in the middle of a request is told so first.
    void expire() {
        const auto now = Clock::now();
        std::vector<uint64_t> ended;
        for (auto& [id, c] : connections) {
            // A connection being served has no deadline here, since a worker holds its request.
            if (c.state == Connection::State::Serving || now < c.deadline) continue;
            // A 408 is sent only when a request was under way; an idle connection closes without a
            // word.
            if (c.state == Connection::State::Discarding || (c.state == Connection::State::Reading && c.requestStarted))
                (void)::send(c.fd, kTimedOut, std::strlen(kTimedOut), MSG_NOSIGNAL | MSG_DONTWAIT);
            ended.push_back(id);
        }
        // Collected first, because close() erases entries from the map being walked.
        for (uint64_t id : ended) close(id);
    }

    void receive(uint64_t id) {
        Connection& c = connections.at(id);
        // Enough for one whole request and a little of the next; the rest waits in the socket.
        const size_t cap = limits.maxHeaderBytes + maxBody() + 64 * 1024;
        char buffer[64 * 1024];
        while (true) {
            // Only a Reading connection stops at the cap; Discarding keeps no bytes, so it reads
            // on.
            if (c.state == Connection::State::Reading && c.in.size() >= cap) break;
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                const auto bytes = static_cast<size_t>(n);
                if (c.state == Connection::State::Discarding) {
                    // Counts the dropped body down without storing it.
                    c.discardLeft -= std::min<uint64_t>(c.discardLeft, bytes);
                    if (c.discardLeft == 0) break;
                } else {
                    c.in.append(buffer, bytes);
                }
                continue;
            }
            if (n == 0) {
                // End of stream: what has been received is still framed and served.
                c.peerClosed = true;
                break;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            // Any other error closes at once, and advance() is skipped because the connection is
            // gone.
            close(id);
            return;
        }
        advance(id);
    }

    // Moves a reading connection on as far as what it has received allows.
    void advance(uint64_t id) {
        Connection& c = connections.at(id);
        if (c.state == Connection::State::Discarding) {
            if (c.discardLeft == 0) {
                // Once the body has been dropped, the headers alone are served and the connection
                // closes after the reply.
                serve(id, std::move(c.in), true);
            } else if (c.peerClosed) {
                close(id);
            }
            return;
        }
        if (c.state != Connection::State::Reading) return;
        // The request's first byte replaces the idle deadline with the request deadline.
        if (!c.in.empty() && !c.requestStarted) {
            c.requestStarted = true;
            c.deadline = Clock::now() + limits.requestDeadline;
        }
        Frame f = frame(c.in, limits.maxHeaderBytes, maxBody());
        switch (f.state) {
            case Frame::State::Complete: {
                // Bytes past the request stay in `in` as the start of the next one.
                std::string request = c.in.substr(0, f.length);
                c.in.erase(0, f.length);
                serve(id, withoutExpect(std::move(request), f), false);
                return;
            }
            case Frame::State::TooLarge: {
                // The library answers 413 to the headers alone. A client that waits for the
                // go-ahead sends no body; another one's body is read and dropped first, so that it
                // reads the answer rather than a reset connection.
                c.discardLeft = f.bodyLength - std::min<uint64_t>(f.bodyLength, c.in.size() - f.headerEnd);
                c.in = withoutExpect(c.in.substr(0, f.headerEnd), f);
                // A client that waits for the go-ahead never gets one here, so there is no body to
                // drop.
                if (f.expectsContinue || c.discardLeft == 0)
                    serve(id, std::move(c.in), true);
                else
                    c.state = Connection::State::Discarding;
                return;
            }
            case Frame::State::Invalid:
                // The whole buffer goes to the library, and the connection closes after the reply.
                serve(id, std::move(c.in), true);
                return;
            case Frame::State::Incomplete:
                break;
        }
        // The client closed before a request was complete.
        if (c.peerClosed) {
            if (c.in.empty())
                close(id);
            else
                serve(id, std::move(c.in), true);  // the library answers what it can of a cut request
            return;
        }
        // The go-ahead goes out only once the headers are in and the body is still missing.
        if (f.headerEnd > 0 && f.expectsContinue && !c.continueSent) {
            c.continueSent = true;
            (void)::send(c.fd, kContinue, std::strlen(kContinue), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }

    // The go-ahead for the body is this loop's to give, or was not waited for: the library must
    // not give it again.
    static std::string withoutExpect(std::string request, const Frame& f) {
        // The offsets are valid because the request starts at the buffer's start, just as frame()
        // scanned it.
        if (f.expectsContinue) request.erase(f.expectLine, f.expectLineEnd - f.expectLine);
        return request;
    }

    // Resets the per-request flags, and marks the connection Serving so that run() stops polling
    // it until the reply arrives.
    void serve(uint64_t id, std::string request, bool close) {
        Connection& c = connections.at(id);
        c.state = Connection::State::Serving;
        c.requestStarted = false;
        c.continueSent = false;
        // Also closes when the client has already closed its side.
        c.closeAfterReply = close || c.peerClosed;
        {
            std::lock_guard lock(mutex);
            jobs.push_back(
                Job{id, std::move(request), c.remoteIp, c.localIp, c.remotePort, c.localPort, c.fd, c.closeAfterReply});
        }
        jobsReady.notify_one();
    }

    void takeReplies() {
        // Reading resets the eventfd's counter to zero so that it stops being readable; every
        // reply queued so far is then taken.
        uint64_t count = 0;
        (void)!::read(wake, &count, sizeof count);
        std::vector<Done> replies;
        {
            std::lock_guard lock(mutex);
            // The swap takes all replies under a brief lock, so the workers can go on pushing.
            replies.swap(done);
        }
        for (auto& r : replies) {
            auto it = connections.find(r.id);
            if (it == connections.end()) continue;
            Connection& c = it->second;
            c.state = Connection::State::Replying;
            c.out = std::move(r.reply);
            c.sent = 0;
            // The worker may add a close when the library asked for one or processing failed.
            c.closeAfterReply |= r.close;
            c.deadline = Clock::now() + limits.replyDeadline;
            // Tries to send at once; whatever remains goes out on POLLOUT.
            send(r.id);
        }
    }

    void send(uint64_t id) {
        Connection& c = connections.at(id);
        while (c.sent < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
            if (n > 0) {
                c.sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The socket is full: the connection stays Replying and waits for POLLOUT.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            close(id);
            return;
        }
        if (c.closeAfterReply) {
            close(id);
            return;
        }
        // Back to Reading with the idle deadline, and advance() frames any request already in
        // `in`.
        c.out.clear();
        c.state = Connection::State::Reading;
        c.deadline = Clock::now() + limits.idleTimeout;
        advance(id);  // a request sent right after the last one may be here already
    }

    // Each worker takes one job at a time and builds its reply without touching a socket.
    void work() {
        while (true) {
            Job job;
            {
                std::unique_lock lock(mutex);
                // Wakes for a job or for the stop; on the stop it returns even with jobs queued.
                jobsReady.wait(lock, [&] { return stopping || !jobs.empty(); });
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            std::string reply;
            bool closed = false, ok = false;
            try {
                BufferStream stream(job.request, reply, job.remoteIp, job.remotePort, job.localIp, job.localPort,
                                    job.fd);
                ok = owner.process_request(stream, job.close, closed, nullptr);
            } catch (...) {
                platform::Log::error("gameserver: a request failed with an exception");
            }
            {
                std::lock_guard lock(mutex);
                // Closes when the job asked for it, the library reported a close, or processing
                // failed.
                done.push_back(Done{job.id, std::move(reply), job.close || closed || !ok});
            }
            signal();
        }
    }
};

// The library's keep-alive timeout takes idleTimeout in whole seconds: 5000 ms gives 5 and 1500 ms
// gives 1.
BufferedServer::BufferedServer(Limits limits) : m_impl(std::make_unique<Impl>(*this, limits)) {
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.idleTimeout).count());
}

BufferedServer::~BufferedServer() {
    // Stops the threads first so that none uses the socket, then closes a socket that was bound
    // but never served.
    stopServing();
    // Bound but never served.
    const int sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) ::close(sock);
}

bool BufferedServer::startServing() {
    Impl& d = *m_impl;
    const int sock = svr_sock_.load();
    // Needs a socket already bound through the library.
    if (d.serving || sock == INVALID_SOCKET) return false;
    // The library listens with a short queue; a burst of clients must wait in it, not be refused.
    ::listen(sock, SOMAXCONN);
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    // The listening socket was just made non-blocking, so that accept4 ends with EAGAIN instead of
    // blocking the loop.
    d.wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d.wake < 0) return false;
    d.stopping = false;
    d.serving = true;
    // The threads capture `d` by reference; stopServing joins them before Impl can be destroyed.
    for (size_t i = 0; i < d.limits.workers; ++i) d.workers.emplace_back([&d] { d.work(); });
    // The loop starts last, once the workers are ready to take jobs.
    d.loop = std::thread([&d] { d.run(); });
    return true;
}

void BufferedServer::stopServing() {
    Impl& d = *m_impl;
    if (!d.serving) return;
    {
        std::lock_guard lock(d.mutex);
        // Set under the mutex so that a worker between its predicate check and its wait cannot
        // miss the notify.
        d.stopping = true;
    }
    // The eventfd wakes the poll in run(); notify_all wakes every idle worker.
    d.signal();
    d.jobsReady.notify_all();
    // Each worker finishes the request it holds; the replies it leaves are dropped below.
    d.loop.join();
    for (auto& w : d.workers) w.join();
    d.workers.clear();
    // Jobs never served and replies never sent are discarded.
    d.jobs.clear();
    d.done.clear();
    ::close(d.wake);
    d.wake = -1;
    // The listening socket is closed, so startServing returns false until the library binds one
    // again.
    const int sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) ::close(sock);
    d.serving = false;
}

bool BufferedServer::isServing() const {
    return m_impl->serving;
}

}  // namespace gameserver
