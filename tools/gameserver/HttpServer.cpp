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
#include "tools/gameserver/NetAddress.h"

namespace gameserver {

namespace {

using Clock = std::chrono::steady_clock;

// Canned replies for a connection cut by the server, sent as they are just before it closes.
constexpr const char* kTimedOut = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr const char* kTooLarge = "HTTP/1.1 413 Content Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
// A form's file is written in pieces of this size.
constexpr size_t kSpoolPiece = 64 * 1024;
// The checker looks at the deadlines at most this often.
constexpr auto kTick = std::chrono::milliseconds(50);
constexpr int64_t kNever = INT64_MAX;

int64_t ticks(Clock::time_point t) {
    return t.time_since_epoch().count();
}

// One connection, as the deadline checker sees it.
struct Connection {
    enum State : int { Waiting, Receiving, Serving, Cut };
    int fd = -1;  // the library's: only shut down here, never closed
    std::atomic<int> state{Waiting};
    std::atomic<int64_t> deadline{0};   // of the request under way, in Clock ticks
    std::atomic<int64_t> idleSince{0};  // the connection's opening or the end of its last reply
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

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

int hexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// Whether the raw request target holds a control byte, as it stands or percent-encoded in its path.
bool targetHasControl(const std::string& raw) {
    const size_t query = raw.find('?');
    for (size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (isControl(c) || c == ' ') return true;
        if (c == '%' && i < query && i + 2 < raw.size() + 0 && hexDigit(raw[i + 1]) >= 0 && hexDigit(raw[i + 2]) >= 0 &&
            isControl(static_cast<unsigned char>(hexDigit(raw[i + 1]) * 16 + hexDigit(raw[i + 2]))))
            return true;
    }
    return false;
}

bool startsWithCaseless(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return text.size() >= n && ::strncasecmp(text.c_str(), prefix, n) == 0;
}

// What the framing headers say, read before the library acts on them.
struct Framing {
    int contentLengths = 0;
    bool lengthsDiffer = false;
    std::string firstLength;
    int transferEncodings = 0;
    bool onlyChunked = true;
    bool controlInHeader = false;
};

MHD_Result readFraming(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto& f = *static_cast<Framing*>(cls);
    const std::string name = key ? key : "", text = value ? value : "";
    for (unsigned char c : name + text)
        if (isControl(c) && c != '\t') f.controlInHeader = true;
    if (::strcasecmp(name.c_str(), MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) {
        if (f.contentLengths++ == 0)
            f.firstLength = text;
        else if (text != f.firstLength)
            f.lengthsDiffer = true;
    } else if (::strcasecmp(name.c_str(), MHD_HTTP_HEADER_TRANSFER_ENCODING) == 0) {
        ++f.transferEncodings;
        if (::strcasecmp(text.c_str(), "chunked") != 0) f.onlyChunked = false;
    }
    return MHD_YES;
}

}  // namespace

struct HttpServer::Impl {
    // One request from its request line to the end of its reply.
    struct Request {
        Impl& server;
        std::string rawTarget;
        bool started = false;  // the headers are in and the access handler has seen them
        HttpRequest request;
        BodyPolicy policy;
        uint64_t received = 0;
        bool tooLarge = false;
        bool answered = false;  // the reply is queued
        bool parked = false;
        std::optional<Deferral> deferral;
        MHD_PostProcessor* form = nullptr;
        size_t fieldCount = 0, fieldBytes = 0;
        std::string lastField;
        platform::FileDescriptor spool;
        std::string spoolBuffer;
        bool spoolFailed = false;
        // The form's token: not yet asked, good, or refused.
        enum class Token { Unknown, Good, Refused } token = Token::Unknown;
        size_t unverified = 0;  // bytes of the file held under server.unverified

        Request(Impl& s, const char* target) : server(s), rawTarget(target ? target : "") {}
        ~Request() {
            // A parked request whose connection ends first (the server stopping before the resumed
            // request came round, or the client gone) still ends its deferral for its owner.
            if (deferral && deferral->onResume) deferral->onResume();
            if (form) MHD_destroy_post_processor(form);
            releaseUnverified();
            // A file the handler did not take.
            if (request.file && !request.file->path.empty()) ::unlink(request.file->path.c_str());
        }

        void releaseUnverified() {
            if (unverified) server.unverified -= unverified;
            unverified = 0;
        }

        void dropFile() {
            spool.reset();
            spoolBuffer.clear();
            spoolBuffer.shrink_to_fit();
            releaseUnverified();
            if (request.file && !request.file->path.empty()) ::unlink(request.file->path.c_str());
            if (request.file) request.file->path.clear();
        }

        bool gated() const { return !policy.tokenField.empty() && policy.tokenGood; }

        // Asks about the token once its field is whole; a refusal drops the file.
        void checkToken() {
            if (!gated() || token != Token::Unknown) return;
            auto it = request.fields.find(policy.tokenField);
            if (it == request.fields.end()) return;
            token = policy.tokenGood(it->second) ? Token::Good : Token::Refused;
            if (token == Token::Refused) {
                request.unauthorized = true;
                dropFile();
                return;
            }
            releaseUnverified();
            if (spoolBuffer.size() >= kSpoolPiece) flushSpool();
        }

        bool openSpool() {
            static std::atomic<uint64_t> counter{0};
            std::random_device random;
            char name[96];
            // Named like any unfinished write, so that a start after a crash removes it.
            std::snprintf(name, sizeof name, "%08x%08x.upload.tmp-%d-%llu", random(), random(),
                          static_cast<int>(::getpid()), static_cast<unsigned long long>(++counter));
            request.file->path = policy.spoolDir / name;
            spool.reset(::open(request.file->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!spool) {
                spoolFailed = true;
                request.file->path.clear();
                return false;
            }
            return true;
        }

        bool flushSpool() {
            if (spoolBuffer.empty() || spoolFailed) return !spoolFailed;
            if (gated() && token != Token::Good) return true;  // waits in memory for its token
            if (policy.room && !policy.room()) {
                request.noRoom = true;
                spoolFailed = true;
                dropFile();
                return false;
            }
            if (!spool && !openSpool()) return false;
            const bool ok = platform::writeAll(spool.get(), spoolBuffer.data(), spoolBuffer.size());
            if (!ok && errno == ENOSPC) request.noRoom = true;
            spoolBuffer.clear();
            spoolFailed |= !ok;
            return ok;
        }

        void fileData(const char* data, size_t size) {
            if (!request.file) request.file.emplace();
            ReceivedFile& file = *request.file;
            file.bytes += size;
            if (file.tooLarge || spoolFailed || request.unauthorized || request.noRoom) return;
            if (file.bytes > policy.maxFileBytes) {
                file.tooLarge = true;
                dropFile();
                return;
            }
            checkToken();  // a token sent before the file is whole by now
            if (request.unauthorized) return;
            if (gated() && token == Token::Unknown) {
                // Held in memory until its token comes, within the request's and the server's allowance.
                if (spoolBuffer.size() + size > policy.unverifiedFileBytes ||
                    server.unverified.fetch_add(size) + size > server.limits.maxUnverifiedBytes) {
                    server.unverified -= size;
                    request.unauthorized = true;
                    dropFile();
                    return;
                }
                unverified += size;
            }
            spoolBuffer.append(data, size);
            if (spoolBuffer.size() >= kSpoolPiece) flushSpool();
        }

        // The body as it comes.
        void take(const char* data, size_t size) {
            received += size;
            if (tooLarge) return;
            if (received > policy.maxBytes) {
                markTooLarge();
                return;
            }
            if (!policy.multipart) {
                request.body.append(data, size);
            } else if (form && !request.malformed && !request.unauthorized && !request.noRoom) {
                if (MHD_post_process(form, data, size) != MHD_YES && !tooLarge) request.malformed = true;
            }
        }

        void markTooLarge() {
            tooLarge = true;
            request.body.clear();
            request.body.shrink_to_fit();
            dropFile();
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
    platform::FileDescriptor listening;  // until the library takes it
    size_t connectionLimit = 0;          // the library's, after the process's descriptor limit
    std::atomic<size_t> unverified{0};
    std::function<bool()> resumeHook;

    mutable std::mutex connectionsMutex;
    std::unordered_set<Connection*> connections;

    std::mutex parkMutex;  // guards the fields below
    std::condition_variable parkChanged;
    std::list<Parked> parked;
    bool stopping = false;
    bool woken = false;
    bool rescan = false;  // a deadline earlier than the checker's next look came up
    // When the checker looks next, in Clock ticks (kNever: only when told); a connection whose
    // deadline comes earlier tells it.
    std::atomic<int64_t> nextLook{kNever};
    std::thread checker;

    Impl(Limits l, Policy p, Handler h) : limits(l), policy(std::move(p)), handler(std::move(h)) {}

    int64_t requestDeadlineFrom(Clock::time_point t) const { return ticks(t + limits.requestDeadline); }

    void tellChecker(int64_t deadline) {
        if (deadline >= nextLook.load()) return;
        {
            std::lock_guard lock(parkMutex);
            rescan = true;
        }
        parkChanged.notify_all();
    }

    static MHD_Result fieldIterator(void* cls, MHD_ValueKind, const char* key, const char*, const char*, const char*,
                                    const char* data, uint64_t, size_t size) {
        auto& r = *static_cast<Request*>(cls);
        if (!key) return MHD_YES;
        if (r.policy.fileField == key) {
            r.fileData(data, size);
            return r.request.unauthorized || r.request.noRoom ? MHD_NO : MHD_YES;
        }
        if (r.lastField != key) {
            // A new field: the one before it is whole.
            r.checkToken();
            r.lastField = key;
            r.fieldBytes += r.lastField.size();
            if (!r.request.fields.count(key)) ++r.fieldCount;
        }
        r.fieldBytes += size;
        if (r.fieldCount > r.policy.maxFields || r.fieldBytes > r.policy.maxFieldsBytes) {
            r.markTooLarge();
            r.request.fields.clear();
            return MHD_NO;
        }
        r.request.fields[key].append(data, size);
        return MHD_YES;
    }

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
    static MHD_Result refuseFraming(MHD_Connection* connection, Connection* c, Request& r, int status) {
        if (c) c->state = Connection::Serving;
        r.answered = true;
        HttpReply reply;
        reply.status = status;
        reply.headers.emplace_back("Connection", "close");
        return queue(connection, reply);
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

    static void* requestLine(void* cls, const char* uri, MHD_Connection*) {
        return new Request(*static_cast<Impl*>(cls), uri);
    }

    // The headers are in: the framing checked, the request filled in and its body policy set.
    MHD_Result begin(MHD_Connection* connection, Connection* c, Request& r, const char* url, const char* method) {
        int waiting = Connection::Waiting;
        if (c && !c->state.compare_exchange_strong(waiting, Connection::Receiving) && waiting != Connection::Receiving)
            return MHD_NO;
        r.started = true;
        Framing framing;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &readFraming, &framing);
        if (framing.controlInHeader || targetHasControl(r.rawTarget) || framing.lengthsDiffer ||
            (framing.transferEncodings > 0 && framing.contentLengths > 0))
            return refuseFraming(connection, c, r, 400);
        if (framing.transferEncodings > 1 || !framing.onlyChunked) return refuseFraming(connection, c, r, 501);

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
        r.policy = policy(req);
        if (r.policy.refuse) {
            if (c) c->state = Connection::Serving;
            req.noRoom = true;
            return answerRefused(connection, r);
        }
        const auto declared = decimal(framing.contentLengths ? framing.firstLength.c_str() : nullptr);
        if (declared && *declared > r.policy.maxBytes) {
            r.tooLarge = true;
            // Far above the limit: refused before a byte of the body is read.
            if (*declared - r.policy.maxBytes > r.policy.drainBytes) {
                if (c) c->state = Connection::Serving;
                return answerRefused(connection, r);
            }
        }
        if (r.policy.multipart) {
            r.form = MHD_create_post_processor(connection, 16 * 1024, &Impl::fieldIterator, &r);
            if (!r.form) req.malformed = true;
        }
        return MHD_YES;
    }

    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                             const char* uploadData, size_t* uploadSize, void** context) {
        Impl& d = *static_cast<Impl*>(cls);
        Connection* c = connectionOf(connection);
        auto* r = static_cast<Request*>(*context);
        if (!r) *context = r = new Request(d, url);
        if (!r->started) return d.begin(connection, c, *r, url, method);
        if (r->answered) return MHD_YES;
        if (*uploadSize > 0) {
            const size_t size = *uploadSize;
            *uploadSize = 0;
            r->take(uploadData, size);
            // A chunked body far above its limit is not read to its end: answered and closed
            // now (the library takes no reply in the middle of a body, so it is sent as it is).
            if (r->tooLarge && r->received > r->policy.maxBytes + r->policy.drainBytes) {
                int receiving = Connection::Receiving;
                if (c && c->state.compare_exchange_strong(receiving, Connection::Cut)) {
                    (void)::send(c->fd, kTooLarge, std::strlen(kTooLarge), MSG_NOSIGNAL | MSG_DONTWAIT);
                    ::shutdown(c->fd, SHUT_WR);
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
        if (r->form && !r->tooLarge && !r->request.unauthorized && !r->request.noRoom &&
            MHD_post_process(r->form, nullptr, 0) != MHD_YES && !r->tooLarge)
            r->request.malformed = true;
        if (r->tooLarge || r->request.unauthorized || r->request.noRoom) return d.answerRefused(connection, *r);
        r->checkToken();
        if (r->request.unauthorized) return d.answerRefused(connection, *r);
        if (r->gated() && r->token == Request::Token::Unknown) {
            r->dropFile();  // no token at all: the handler refuses the form
        } else if (r->request.file && (!r->flushSpool() || r->spoolFailed || (!r->spool && !r->openSpool()))) {
            r->dropFile();
        }
        if (r->request.noRoom) return d.answerRefused(connection, *r);
        r->spool.reset();
        return d.serve(connection, *r);
    }

    // Answers a request whose body was refused (too large, unauthorized, no room) through the
    // handler, with nothing of the body.
    MHD_Result answerRefused(MHD_Connection* connection, Request& r) {
        r.dropFile();
        HttpReply reply;
        HttpRequest refused;
        refused.method = r.request.method;
        refused.path = r.request.path;
        refused.host = r.request.host;
        refused.contentType = r.request.contentType;
        refused.remoteIp = r.request.remoteIp;
        refused.tooLarge = r.tooLarge;
        refused.unauthorized = !r.tooLarge && r.request.unauthorized;
        refused.noRoom = !r.tooLarge && !refused.unauthorized && r.request.noRoom;
        handler(refused, reply);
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
            const auto now = Clock::now();
            const int64_t deadline = d.requestDeadlineFrom(now + d.limits.idleTimeout);
            c->deadline = deadline;
            c->idleSince = ticks(now);
            int state = c->state.load();
            if (state != Connection::Cut) c->state.compare_exchange_strong(state, Connection::Waiting);
            d.tellChecker(deadline);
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
            {
                std::lock_guard lock(d.connectionsMutex);
                d.connections.insert(c);
                // Near the limit, the connection idle longest makes room, so that a new client is
                // taken at once rather than when an idle one times out.
                if (d.connections.size() > d.connectionLimit - d.connectionLimit / 8) d.cutLongestIdle(c);
            }
            d.tellChecker(c->deadline);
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

    // Under connectionsMutex.
    void cutLongestIdle(const Connection* spare) {
        Connection* idlest = nullptr;
        for (Connection* c : connections)
            if (c != spare && c->state.load() == Connection::Waiting &&
                (!idlest || c->idleSince.load() < idlest->idleSince.load()))
                idlest = c;
        int waiting = Connection::Waiting;
        if (idlest && idlest->state.compare_exchange_strong(waiting, Connection::Cut))
            ::shutdown(idlest->fd, SHUT_RDWR);
    }

    // Lets the deferred replies go when their time comes and cuts the requests past their
    // deadline, sleeping until the next of either (without end while nothing waits).
    void releaseAndCut() {
        std::unique_lock lock(parkMutex);
        int64_t nextDeadline = kNever;
        auto lastScan = Clock::now();
        while (!stopping) {
            auto next = Clock::time_point::max();
            if (nextDeadline != kNever) next = Clock::time_point(Clock::duration(nextDeadline));
            for (const auto& p : parked) next = std::min(next, p.request->deferral->until);
            nextLook = next == Clock::time_point::max() ? kNever : ticks(next);
            parkChanged.wait_until(lock, next, [&] { return stopping || woken || rescan; });
            // New deadlines come with new connections and ended replies, and lie a request's
            // deadline ahead: under a stream of them, one look per tick is soon enough.
            if (rescan && !woken) parkChanged.wait_until(lock, lastScan + kTick, [&] { return stopping || woken; });
            if (stopping) break;
            const bool wake = woken;
            woken = false;
            rescan = false;
            // Deadlines that come up during this look tell the checker to look again.
            nextLook = kNever;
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
            nextDeadline = cutLate(ticks(now));
            lastScan = now;
            lock.lock();
        }
    }

    // Cuts the requests past their deadline; the earliest deadline still to come.
    int64_t cutLate(int64_t now) {
        int64_t next = kNever;
        std::lock_guard lock(connectionsMutex);
        for (Connection* c : connections) {
            int state = c->state.load();
            if (state != Connection::Waiting && state != Connection::Receiving) continue;
            const int64_t deadline = c->deadline.load();
            if (now < deadline) {
                next = std::min(next, deadline);
                continue;
            }
            if (!c->state.compare_exchange_strong(state, Connection::Cut)) continue;
            (void)::send(c->fd, kTimedOut, std::strlen(kTimedOut), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(c->fd, SHUT_RDWR);
        }
        return next;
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
            platform::FileDescriptor fd(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
            if (!fd) continue;
            // No SO_REUSEPORT: a second server on a busy port must fail, not share the port.
            int yes = 1;
            ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            sockaddr_storage address{};
            socklen_t length = sizeof address;
            if (::bind(fd.get(), a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd.get(), SOMAXCONN) == 0 &&
                ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0) {
                bound = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                            : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
                listening = std::move(fd);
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

int HttpServer::listen(const std::string& host, int port) {
    Impl& d = *m_impl;
    if (d.daemon || d.listening) return 0;
    return d.bind(host, port);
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
    // A thread serves its connections one request at a time, and a request's handler waits on
    // the database: more threads than cores, so that a few busy connections seldom share one.
    unsigned threads = d.limits.threads;
    if (threads == 0) threads = 4 * std::max(1u, std::thread::hardware_concurrency());
    d.stopping = false;
    d.daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr, &Impl::access, &d,
        MHD_OPTION_LISTEN_SOCKET, d.listening.get(), MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(d.connectionLimit), MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(d.limits.idleTimeout.count()), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        d.limits.memoryPerConnection, MHD_OPTION_URI_LOG_CALLBACK, &Impl::requestLine, &d, MHD_OPTION_NOTIFY_COMPLETED,
        &Impl::completed, &d, MHD_OPTION_NOTIFY_CONNECTION, &Impl::notify, &d, MHD_OPTION_END);
    if (!d.daemon) return false;
    // The library closes the listening socket when it stops.
    (void)d.listening.release();
    d.checker = std::thread([&d] { d.releaseAndCut(); });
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

void HttpServer::setResumeHook(std::function<bool()> hook) {
    m_impl->resumeHook = std::move(hook);
}

}  // namespace gameserver
