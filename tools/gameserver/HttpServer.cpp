#include "tools/gameserver/HttpServer.h"

#include <microhttpd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/foundation/Log.h"
#include "tools/gameserver/Connections.h"
#include "tools/gameserver/Deadlines.h"
#include "tools/gameserver/Framing.h"
#include "tools/gameserver/NetAddress.h"
#include "tools/gameserver/RequestBody.h"

namespace gameserver {

namespace {

using Clock = std::chrono::steady_clock;

// Sent as it is to a connection whose body the server stops reading, just before it closes.
const std::string kTooLargeReply = Connections::rawReply(
    "413 Content Too Large", "", "the request is refused for its size: a body far larger than the server takes\n");
int64_t ticks(Clock::time_point t) {
    return t.time_since_epoch().count();
}

using Connection = Connections::Entry;

std::optional<uint64_t> decimal(const char* text) {
    if (!text || !*text) return std::nullopt;
    uint64_t n = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || n > (UINT64_MAX - 9) / 10) return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(*p - '0');
    }
    return n;
}

bool startsWithCaseless(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && ::strncasecmp(text.c_str(), prefix, n) == 0;
}

MHD_Result readFraming(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<Framing*>(cls)->header(key ? key : "", value ? value : "");
    return MHD_YES;
}

}  // namespace

struct HttpServer::Impl {
    // One request from its request line to the end of its reply.
    struct Request {
        Impl& server;
        std::string target;    // as sent
        bool started = false;  // the headers are in and the access handler has seen them
        HttpRequest request;
        RequestBody body;
        bool answered = false;  // the reply is queued
        bool parked = false;
        std::optional<Deferral> deferral;

        Request(Impl& s, const char* sent)
            : server(s), target(sent ? sent : ""), body(request, s.unverified, s.limits.maxUnverifiedBytes) {}
        ~Request() {
            // A parked request whose connection ends first (the server stopping before the resumed
            // request came round, or the client gone) still ends its deferral for its owner.
            if (deferral && deferral->onResume) deferral->onResume();
        }
    };

    Limits limits;
    Policy policy;
    Handler handler;
    MHD_Daemon* daemon = nullptr;
    platform::FileDescriptor listening;  // until the library takes it
    size_t connectionLimit = 0;          // the library's, after the process's descriptor limit
    std::atomic<size_t> unverified{0};
    std::atomic<bool> stopping{false};
    std::function<bool()> resumeHook;

    Connections connections;
    Deadlines deadlines{connections, [](void* c) { MHD_resume_connection(static_cast<MHD_Connection*>(c)); }};

    Impl(Limits l, Policy p, Handler h) : limits(l), policy(std::move(p)), handler(std::move(h)) {}

    int64_t requestDeadlineFrom(Clock::time_point t) const { return ticks(t + limits.requestDeadline); }

    static Connection* connectionOf(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Connection*>(info->socket_context) : nullptr;
    }

    static MHD_Result queue(MHD_Connection* connection, HttpReply& reply) {
        MHD_Response* response = nullptr;
        if (reply.file) {
            // The library closes the descriptor with the response.
            response = MHD_create_response_from_fd64(reply.fileBytes, reply.file.get());
            if (response) (void)reply.file.release();
        } else if (reply.staticBody) {
            response = MHD_create_response_from_buffer(
                reply.staticBody->size(), const_cast<char*>(reply.staticBody->data()), MHD_RESPMEM_PERSISTENT);
        } else if (reply.sharedBody) {
            auto* held = new std::shared_ptr<const std::string>(std::move(reply.sharedBody));
            response = MHD_create_response_from_buffer_with_free_callback_cls(
                (*held)->size(), const_cast<char*>((*held)->data()),
                [](void* cls) { delete static_cast<std::shared_ptr<const std::string>*>(cls); }, held);
            if (!response) delete held;
        } else {
            response = MHD_create_response_from_buffer(reply.body.size(), reply.body.data(), MHD_RESPMEM_MUST_COPY);
        }
        if (!response) return MHD_NO;
        if (!reply.contentType.empty()) MHD_add_response_header(response, "Content-Type", reply.contentType.c_str());
        for (const auto& [name, value] : reply.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
        const MHD_Result result = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
        MHD_destroy_response(response);
        return result;
    }

    // A request whose framing is refused: answered and closed, its body never read.
    static MHD_Result refuseFraming(MHD_Connection* connection, Connection* c, Request& r,
                                    const Framing::Refusal& refusal) {
        if (c) c->state = Connection::Serving;
        r.answered = true;
        HttpReply reply;
        reply.status = refusal.status;
        reply.set(std::string("the request is refused for its framing: ") + refusal.problem + "\n",
                  "text/plain; charset=utf-8");
        reply.headers.emplace_back("Connection", "close");
        return queue(connection, reply);
    }

    // Runs the handler; queues its reply, or parks the request until its deferral ends.
    MHD_Result serve(MHD_Connection* connection, Request& r) {
        HttpReply reply;
        handler(r.request, reply);
        if (reply.defer) {
            r.deferral = std::move(reply.defer);
            if (deadlines.park(connection, *r.deferral, [&] {
                    r.parked = true;
                    MHD_suspend_connection(connection);
                }))
                return MHD_YES;
            reply.defer = std::move(r.deferral);
            r.deferral.reset();
        }
        if (reply.defer) {
            // Stopping: served at once, as a resumed request.
            if (reply.defer->onResume) reply.defer->onResume();
            r.request.resumed = true;
            reply = HttpReply();
            handler(r.request, reply);
            reply.defer.reset();
        }
        r.answered = true;
        return queue(connection, reply);
    }

    static void* requestLine(void* cls, const char* uri, MHD_Connection*) {
        return new Request(*static_cast<Impl*>(cls), uri);
    }

    // The headers are in: the framing checked, the request filled in and its body policy set.
    MHD_Result begin(MHD_Connection* connection, Connection* c, Request& r, const char* url, const char* method,
                     const char* version) {
        int waiting = Connection::Waiting;
        if (c && !c->state.compare_exchange_strong(waiting, Connection::Receiving) && waiting != Connection::Receiving)
            return MHD_NO;
        r.started = true;
        if (c) {
            c->bodySince = ticks(Clock::now());
            c->bodyBytes = 0;
        }
        Framing framing;
        framing.requestLine(method, r.target, version ? version : "");
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &readFraming, &framing);
        if (const MHD_ConnectionInfo* head =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE))
            framing.headBytes(head->header_size);
        if (const Framing::Refusal refusal = framing.refusal(); refusal.status)
            return refuseFraming(connection, c, r, refusal);

        HttpRequest& req = r.request;
        req.method = std::strcmp(method, "HEAD") == 0 ? "GET" : method;
        req.path = url ? url : "";
        const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
        req.host = host ? host : "";
        // An absolute target names the host itself, in place of the Host header.
        if (startsWithCaseless(req.path, "http://") || startsWithCaseless(req.path, "https://")) {
            const size_t authorityAt = req.path.find("//") + 2;
            const size_t pathAt = req.path.find('/', authorityAt);
            req.host =
                req.path.substr(authorityAt, pathAt == std::string::npos ? std::string::npos : pathAt - authorityAt);
            req.path = pathAt == std::string::npos ? "/" : req.path.substr(pathAt);
        }
        const char* type = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
        req.contentType = type ? type : "";
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        req.remoteIp = numericAddress(info ? info->client_addr : nullptr);
        const auto length = framing.contentLength();
        if (r.body.begin(connection, policy(req), decimal(length ? length->c_str() : nullptr))) {
            if (c) c->state = Connection::Serving;
            return answerRefused(connection, r);
        }
        return MHD_YES;
    }

    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char* version, const char* uploadData, size_t* uploadSize, void** context) {
        Impl& d = *static_cast<Impl*>(cls);
        Connection* c = connectionOf(connection);
        if (c && *uploadSize > 0) c->bodyBytes.fetch_add(*uploadSize, std::memory_order_relaxed);
        auto* r = static_cast<Request*>(*context);
        if (!r) *context = r = new Request(d, url);
        if (!r->started) return d.begin(connection, c, *r, url, method, version);
        if (r->answered) return MHD_YES;
        if (*uploadSize > 0) {
            const size_t size = *uploadSize;
            *uploadSize = 0;
            r->body.take(uploadData, size);
            // A chunked body far above its limit is not read to its end: answered and closed
            // now (the library takes no reply in the middle of a body, so it is sent as it is).
            if (r->body.pastDrain()) {
                int receiving = Connection::Receiving;
                if (c && c->state.compare_exchange_strong(receiving, Connection::Cut)) {
                    Connections::sendRaw(c->fd, kTooLargeReply, SHUT_WR);
                }
                return MHD_NO;
            }
            return MHD_YES;
        }
        if (r->parked) {
            // Resumed.
            if (d.resumeHook && !d.resumeHook()) return MHD_NO;
            r->parked = false;
            if (r->deferral && r->deferral->onResume) r->deferral->onResume();
            r->deferral.reset();
            r->request.resumed = true;
            return d.serve(connection, *r);
        }
        // The whole request is in.
        int receiving = Connection::Receiving;
        if (c && !c->state.compare_exchange_strong(receiving, Connection::Serving)) return MHD_NO;
        if (r->body.finish() != BodyRefusal::None) return d.answerRefused(connection, *r);
        return d.serve(connection, *r);
    }

    // Answers a request whose body was refused through the handler, with its verdict and
    // nothing of the body.
    MHD_Result answerRefused(MHD_Connection* connection, Request& r) {
        r.body.drop();
        r.request.refused = r.body.verdict();
        HttpReply reply;
        handler(r.request, reply);
        reply.defer.reset();
        r.answered = true;
        return queue(connection, reply);
    }

    static void completed(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode code) {
        Impl& d = *static_cast<Impl*>(cls);
        delete static_cast<Request*>(*context);
        *context = nullptr;
        if (Connection* c = connectionOf(connection)) {
            // The next request on a kept-alive connection: its idle time, then its own deadline.
            const auto now = Clock::now();
            const int64_t deadline = d.requestDeadlineFrom(now + d.limits.idleTimeout);
            c->deadline = deadline;
            c->idleSince = ticks(now);
            c->answered = true;
            if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK) c->requestLost = true;
            int state = c->state.load();
            if (state != Connection::Cut) c->state.compare_exchange_strong(state, Connection::Waiting);
            d.deadlines.tell(deadline);
        }
    }

    static void notify(void* cls, MHD_Connection* connection, void** socketContext,
                       MHD_ConnectionNotificationCode code) {
        Impl& d = *static_cast<Impl*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* c = new Connection;
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            c->fd = info ? info->connect_fd : -1;
            const auto now = Clock::now();
            c->deadline = d.requestDeadlineFrom(now);
            c->idleSince = ticks(now);
            *socketContext = c;
            d.connections.add(c, ticks(now));
            d.deadlines.tell(c->deadline);
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            auto* c = static_cast<Connection*>(*socketContext);
            *socketContext = nullptr;
            if (!c) return;
            // Well before the library's own timeout: a connection it ends for that is not answered.
            if (!d.stopping && !c->requestLost)
                Connections::closing(*c, static_cast<uint32_t>(d.limits.idleTimeout.count() * 500));
            d.connections.remove(c);
            delete c;
        }
    }
};

HttpServer::HttpServer(Limits limits, Policy policy, Handler handler)
    : m_impl(std::make_unique<Impl>(limits, std::move(policy), std::move(handler))) {}

HttpServer::~HttpServer() {
    stop();
}

int HttpServer::listen(const std::string& host, int port) {
    Impl& d = *m_impl;
    if (d.daemon || d.listening) return 0;
    return listenOn(host, port, d.listening);
}

bool HttpServer::serve() {
    Impl& d = *m_impl;
    if (d.daemon || !d.listening) return false;
    // Beyond the descriptors the process may open, the library could not take them anyway.
    size_t maxConnections = d.limits.maxConnections;
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        maxConnections = std::min<size_t>(maxConnections, files.rlim_cur > 256 ? files.rlim_cur - 128 : 128);
    d.connectionLimit = std::max<size_t>(maxConnections, 8);
    Connections::Room room;
    room.limit = d.connectionLimit;
    room.grace = std::chrono::duration_cast<Clock::duration>(d.limits.headerGrace).count();
    room.longHold = std::chrono::duration_cast<Clock::duration>(d.limits.longHold).count();
    room.floorBytesPerSecond = d.limits.floorBytesPerSecond;
    d.connections.setRoom(room);
    // A thread serves its connections one request at a time, and a request's handler waits on
    // the database: more threads than cores, so that a few busy connections seldom share one.
    unsigned threads = d.limits.threads;
    if (threads == 0) threads = 4 * std::max(1u, std::thread::hardware_concurrency());
    // The library takes the listening socket; on a failed start it has closed it or not, by
    // where it failed (0.9.75: not when it refuses the options or cannot make its first event
    // descriptor; yes once it has set the socket up for its threads), and says neither. The
    // socket is still ours if it is still open as the same socket.
    struct stat given {};
    const bool known = ::fstat(d.listening.get(), &given) == 0;
    // Turbo: among its other effects, the library leaves a connection's write side open until
    // it has told the connection's end, so that a request line it closed on can still be answered.
    d.stopping = false;
    d.daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, &Impl::access,
        &d, MHD_OPTION_LISTEN_SOCKET, d.listening.get(), MHD_OPTION_THREAD_POOL_SIZE, threads,
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(d.connectionLimit), MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(d.limits.idleTimeout.count()), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        d.limits.memoryPerConnection, MHD_OPTION_URI_LOG_CALLBACK, &Impl::requestLine, &d, MHD_OPTION_NOTIFY_COMPLETED,
        &Impl::completed, &d, MHD_OPTION_NOTIFY_CONNECTION, &Impl::notify, &d, MHD_OPTION_END);
    if (!d.daemon) {
        struct stat now {};
        if (!known || ::fstat(d.listening.get(), &now) != 0 || now.st_dev != given.st_dev || now.st_ino != given.st_ino)
            (void)d.listening.release();  // closed by the library (the number may be another's by now)
        return false;
    }
    // The library closes the listening socket when it stops.
    (void)d.listening.release();
    d.deadlines.start();
    return true;
}

int HttpServer::start(const std::string& host, int port) {
    const int bound = listen(host, port);
    return bound && serve() ? bound : 0;
}

void HttpServer::stop() {
    Impl& d = *m_impl;
    d.listening.reset();
    if (!d.daemon) return;
    d.deadlines.stop();
    d.stopping = true;
    MHD_stop_daemon(d.daemon);
    d.daemon = nullptr;
}

void HttpServer::wake() {
    m_impl->deadlines.wake();
}

size_t HttpServer::openConnections() const {
    return m_impl->connections.size();
}

void HttpServer::setResumeHook(std::function<bool()> hook) {
    m_impl->resumeHook = std::move(hook);
}

}  // namespace gameserver
