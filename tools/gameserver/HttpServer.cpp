#include "tools/gameserver/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_set>

#include "platform/foundation/Log.h"

namespace gameserver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTimedOut = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
// How often the deadlines are checked.
constexpr auto kTick = std::chrono::milliseconds(50);
// A form's file is written in pieces of this size.
constexpr size_t kSpoolPiece = 64 * 1024;

int64_t ticks(Clock::time_point t) {
    return t.time_since_epoch().count();
}

// One connection, as the deadline checker sees it.
struct Connection {
    enum State : int { Waiting, Receiving, Serving, Cut };
    int fd = -1;
    std::atomic<int> state{Waiting};
    std::atomic<int64_t> deadline{0};  // of the request under way, in Clock ticks
};

std::optional<uint64_t> decimal(const char* text) {
    if (!text || !*text) return std::nullopt;
    uint64_t n = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || n > (UINT64_MAX - 9) / 10) return std::nullopt;
        n = n * 10 + static_cast<uint64_t>(*p - '0');
    }
    return n;
}

std::string numericAddress(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (!address) return "";
    if (address->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

struct HttpServer::Impl {
    // One request from its headers to the end of its reply.
    struct Request {
        Impl& server;
        HttpRequest request;
        BodyPolicy policy;
        uint64_t received = 0;
        bool tooLarge = false;
        bool answered = false;  // the reply is queued
        bool parked = false;
        std::optional<Deferral> deferral;
        MHD_PostProcessor* form = nullptr;
        int spool = -1;
        std::string spoolBuffer;
        bool spoolFailed = false;

        explicit Request(Impl& s) : server(s) {}
        ~Request() {
            // A parked request whose connection ends first (the server stopping before the resumed
            // request came round, or the client gone) still ends its deferral for its owner.
            if (deferral && deferral->onResume) deferral->onResume();
            if (form) MHD_destroy_post_processor(form);
            if (spool >= 0) ::close(spool);
            // A file the handler did not take.
            if (request.file && !request.file->path.empty()) ::unlink(request.file->path.c_str());
        }

        bool flushSpool() {
            if (spool < 0 || spoolBuffer.empty()) return spool >= 0 || spoolBuffer.empty();
            const bool ok = writeAll(spool, spoolBuffer.data(), spoolBuffer.size());
            spoolBuffer.clear();
            spoolFailed |= !ok;
            return ok;
        }

        void fileData(const char* data, size_t size) {
            if (!request.file) {
                request.file.emplace();
                static std::atomic<uint64_t> counter{0};
                std::random_device random;
                char name[96];
                // Named like any unfinished write, so that a start after a crash removes it.
                std::snprintf(name, sizeof name, "%08x%08x.upload.tmp-%d-%llu", random(), random(),
                              static_cast<int>(::getpid()), static_cast<unsigned long long>(++counter));
                request.file->path = policy.spoolDir / name;
                spool = ::open(request.file->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (spool < 0) {
                    spoolFailed = true;
                    request.file->path.clear();
                }
            }
            ReceivedFile& file = *request.file;
            file.bytes += size;
            if (file.tooLarge || spoolFailed) return;
            if (file.bytes > policy.maxFileBytes) {
                file.tooLarge = true;
                return;
            }
            spoolBuffer.append(data, size);
            if (spoolBuffer.size() >= kSpoolPiece) flushSpool();
        }

        // The body as it comes.
        void take(const char* data, size_t size) {
            received += size;
            if (tooLarge) return;
            if (received > policy.maxBytes) {
                tooLarge = true;
                request.body.clear();
                request.body.shrink_to_fit();
                return;
            }
            if (!policy.multipart) {
                request.body.append(data, size);
            } else if (form && !request.malformed) {
                if (MHD_post_process(form, data, size) != MHD_YES) request.malformed = true;
            }
        }
    };

    struct Parked {
        MHD_Connection* connection;
        Request* request;
    };

    Limits limits;
    Policy policy;
    Handler handler;
    MHD_Daemon* daemon = nullptr;
    int listenFd = -1;

    mutable std::mutex connectionsMutex;
    std::unordered_set<Connection*> connections;

    std::mutex parkMutex;  // guards the fields below
    std::condition_variable parkChanged;
    std::list<Parked> parked;
    bool stopping = false;
    bool woken = false;
    std::thread checker;

    Impl(Limits l, Policy p, Handler h) : limits(l), policy(std::move(p)), handler(std::move(h)) {}

    int64_t requestDeadlineFrom(Clock::time_point t) const { return ticks(t + limits.requestDeadline); }

    static MHD_Result fieldIterator(void* cls, MHD_ValueKind, const char* key, const char*, const char*, const char*,
                                    const char* data, uint64_t, size_t size) {
        auto& r = *static_cast<Request*>(cls);
        if (!key) return MHD_YES;
        if (r.policy.fileField == key) {
            r.fileData(data, size);
            return MHD_YES;
        }
        std::string& field = r.request.fields[key];
        if (field.size() + size > r.policy.maxFieldBytes) {
            r.request.malformed = true;
            return MHD_NO;
        }
        field.append(data, size);
        return MHD_YES;
    }

    static Connection* connectionOf(MHD_Connection* connection) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Connection*>(info->socket_context) : nullptr;
    }

    static MHD_Result queue(MHD_Connection* connection, HttpReply& reply) {
        MHD_Response* response = nullptr;
        if (reply.fd >= 0) {
            response = MHD_create_response_from_fd64(reply.fileBytes, reply.fd);
            if (!response) ::close(reply.fd);
            reply.fd = -1;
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

    // Runs the handler; queues its reply, or parks the request until its deferral ends.
    MHD_Result serve(MHD_Connection* connection, Request& r) {
        HttpReply reply;
        handler(r.request, reply);
        if (reply.defer) {
            std::lock_guard lock(parkMutex);
            if (!stopping) {
                r.deferral = std::move(reply.defer);
                r.parked = true;
                MHD_suspend_connection(connection);
                parked.push_back({connection, &r});
                parkChanged.notify_all();
                return MHD_YES;
            }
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

    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                             const char* uploadData, size_t* uploadSize, void** context) {
        Impl& d = *static_cast<Impl*>(cls);
        Connection* c = connectionOf(connection);
        auto* r = static_cast<Request*>(*context);
        if (!r) {
            // The headers are in.
            int waiting = Connection::Waiting;
            if (c && !c->state.compare_exchange_strong(waiting, Connection::Receiving) &&
                waiting != Connection::Receiving)
                return MHD_NO;
            r = new Request(d);
            *context = r;
            HttpRequest& req = r->request;
            req.method = std::strcmp(method, "HEAD") == 0 ? "GET" : method;
            req.path = url ? url : "";
            auto header = [&](const char* name) {
                const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
                return std::string(value ? value : "");
            };
            req.host = header("Host");
            req.contentType = header("Content-Type");
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            req.remoteIp = numericAddress(info ? info->client_addr : nullptr);
            r->policy = d.policy(req);
            const auto declared =
                decimal(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH));
            if (declared && *declared > r->policy.maxBytes) {
                r->tooLarge = true;
                // Far above the limit: refused before a byte of the body is read.
                if (*declared - r->policy.maxBytes > r->policy.drainBytes) {
                    if (c) c->state = Connection::Serving;
                    return d.answerTooLarge(connection, *r);
                }
            }
            if (r->policy.multipart) {
                r->form = MHD_create_post_processor(connection, 16 * 1024, &Impl::fieldIterator, r);
                if (!r->form) req.malformed = true;
            }
            return MHD_YES;
        }
        if (r->answered) return MHD_YES;
        if (*uploadSize > 0) {
            const size_t size = *uploadSize;
            *uploadSize = 0;
            r->take(uploadData, size);
            // A chunked body far above its limit is not read to its end.
            if (r->tooLarge && r->received > r->policy.maxBytes + r->policy.drainBytes) return MHD_NO;
            return MHD_YES;
        }
        if (r->parked) {
            // Resumed.
            r->parked = false;
            if (r->deferral && r->deferral->onResume) r->deferral->onResume();
            r->deferral.reset();
            r->request.resumed = true;
            return d.serve(connection, *r);
        }
        // The whole request is in.
        int receiving = Connection::Receiving;
        if (c && !c->state.compare_exchange_strong(receiving, Connection::Serving)) return MHD_NO;
        if (r->tooLarge) return d.answerTooLarge(connection, *r);
        if (r->form && MHD_post_process(r->form, nullptr, 0) != MHD_YES) r->request.malformed = true;
        if (!r->flushSpool() || r->spoolFailed) {
            if (r->request.file && !r->request.file->path.empty()) ::unlink(r->request.file->path.c_str());
            if (r->request.file) r->request.file->path.clear();
        }
        if (r->spool >= 0) {
            ::close(r->spool);
            r->spool = -1;
        }
        return d.serve(connection, *r);
    }

    MHD_Result answerTooLarge(MHD_Connection* connection, Request& r) {
        r.request.body.clear();
        HttpReply reply;
        HttpRequest tooLarge = r.request;
        tooLarge.file.reset();
        tooLarge.malformed = false;
        tooLarge.body.clear();
        tooLarge.fields.clear();
        tooLarge.tooLarge = true;
        handler(tooLarge, reply);
        reply.defer.reset();
        r.answered = true;
        return queue(connection, reply);
    }

    static void completed(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
        Impl& d = *static_cast<Impl*>(cls);
        delete static_cast<Request*>(*context);
        *context = nullptr;
        if (Connection* c = connectionOf(connection)) {
            // The next request on a kept-alive connection: its idle time, then its own deadline.
            c->deadline = d.requestDeadlineFrom(Clock::now() + d.limits.idleTimeout);
            int state = c->state.load();
            if (state != Connection::Cut) c->state.compare_exchange_strong(state, Connection::Waiting);
        }
    }

    static void notify(void* cls, MHD_Connection* connection, void** socketContext,
                       MHD_ConnectionNotificationCode code) {
        Impl& d = *static_cast<Impl*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* c = new Connection;
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            c->fd = info ? info->connect_fd : -1;
            c->deadline = d.requestDeadlineFrom(Clock::now());
            *socketContext = c;
            std::lock_guard lock(d.connectionsMutex);
            d.connections.insert(c);
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            auto* c = static_cast<Connection*>(*socketContext);
            *socketContext = nullptr;
            if (!c) return;
            {
                std::lock_guard lock(d.connectionsMutex);
                d.connections.erase(c);
            }
            delete c;
        }
    }

    // Cuts the requests past their deadline and lets the deferred replies go when their time comes.
    void check() {
        std::unique_lock lock(parkMutex);
        while (!stopping) {
            auto next = Clock::now() + kTick;
            for (const auto& p : parked) next = std::min(next, p.request->deferral->until);
            parkChanged.wait_until(lock, next, [&] { return stopping || woken; });
            if (stopping) break;
            const bool wake = woken;
            woken = false;
            const auto now = Clock::now();
            for (auto it = parked.begin(); it != parked.end();) {
                const Deferral& deferral = *it->request->deferral;
                if (now >= deferral.until || (wake && deferral.ready && deferral.ready())) {
                    MHD_resume_connection(it->connection);
                    it = parked.erase(it);
                } else {
                    ++it;
                }
            }
            lock.unlock();
            cutLate(ticks(now));
            lock.lock();
        }
    }

    void cutLate(int64_t now) {
        std::lock_guard lock(connectionsMutex);
        for (Connection* c : connections) {
            int state = c->state.load();
            if ((state != Connection::Waiting && state != Connection::Receiving) || now < c->deadline.load()) continue;
            if (!c->state.compare_exchange_strong(state, Connection::Cut)) continue;
            (void)::send(c->fd, kTimedOut, std::strlen(kTimedOut), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(c->fd, SHUT_RDWR);
        }
    }

    int bind(const std::string& host, int port) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return 0;
        int bound = 0;
        for (addrinfo* a = found; a && !bound; a = a->ai_next) {
            int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) continue;
            // No SO_REUSEPORT: a second server on a busy port must fail, not share the port.
            int yes = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0 &&
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
                bound = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                            : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
                listenFd = fd;
            } else {
                ::close(fd);
            }
        }
        ::freeaddrinfo(found);
        return bound;
    }
};

HttpServer::HttpServer(Limits limits, Policy policy, Handler handler)
    : m_impl(std::make_unique<Impl>(limits, std::move(policy), std::move(handler))) {}

HttpServer::~HttpServer() {
    stop();
}

int HttpServer::start(const std::string& host, int port) {
    Impl& d = *m_impl;
    if (d.daemon) return 0;
    const int bound = d.bind(host, port);
    if (bound == 0) return 0;
    // Beyond the descriptors the process may open, the library could not take them anyway.
    size_t maxConnections = d.limits.maxConnections;
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        maxConnections = std::min<size_t>(maxConnections, files.rlim_cur > 256 ? files.rlim_cur - 128 : 128);
    // A thread serves its connections one request at a time, and a request's handler waits on
    // the database: more threads than cores, so that a few busy connections seldom share one.
    unsigned threads = d.limits.threads;
    if (threads == 0) threads = 4 * std::max(1u, std::thread::hardware_concurrency());
    d.stopping = false;
    d.daemon =
        MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
                         &Impl::access, &d, MHD_OPTION_LISTEN_SOCKET, d.listenFd, MHD_OPTION_THREAD_POOL_SIZE, threads,
                         MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(maxConnections),
                         MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(d.limits.idleTimeout.count()),
                         MHD_OPTION_CONNECTION_MEMORY_LIMIT, d.limits.memoryPerConnection, MHD_OPTION_NOTIFY_COMPLETED,
                         &Impl::completed, &d, MHD_OPTION_NOTIFY_CONNECTION, &Impl::notify, &d, MHD_OPTION_END);
    if (!d.daemon) {
        ::close(d.listenFd);
        d.listenFd = -1;
        return 0;
    }
    d.checker = std::thread([&d] { d.check(); });
    return bound;
}

void HttpServer::stop() {
    Impl& d = *m_impl;
    if (!d.daemon) return;
    {
        std::lock_guard lock(d.parkMutex);
        d.stopping = true;
        for (const auto& p : d.parked) MHD_resume_connection(p.connection);
        d.parked.clear();
    }
    d.parkChanged.notify_all();
    d.checker.join();
    MHD_stop_daemon(d.daemon);
    d.daemon = nullptr;
    ::close(d.listenFd);
    d.listenFd = -1;
}

void HttpServer::wake() {
    {
        std::lock_guard lock(m_impl->parkMutex);
        m_impl->woken = true;
    }
    m_impl->parkChanged.notify_all();
}

size_t HttpServer::openConnections() const {
    std::lock_guard lock(m_impl->connectionsMutex);
    return m_impl->connections.size();
}

}  // namespace gameserver
