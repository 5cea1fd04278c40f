/*
 * Runs HTTP transfers through libcurl's multi interface on one worker thread and delivers each
 * outcome on the main run loop. start() configures an easy handle on the caller's thread and
 * queues the Transfer under the worker mutex. The worker loop moves queued transfers into its
 * active map and drives curl; finish() reads status and headers, runs the request's prepare hook
 * and posts complete() to the main loop. Completions are kept by id, so once cancel() or
 * cancelAll() removes an id, a result posted for it finds nothing and is dropped. Finished easy
 * handles are reset and pooled.
 */
#include "platform/net/HttpEngine.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/NetError.h"

namespace platform::net {
namespace {

// The local game server accepts few pending connections, and reused connections are what
// make loopback requests fast: a small pool per host, the rest wait in curl's queue.
constexpr long kMaxConnectionsPerHost = 4;
// Past five redirects curl fails the transfer, which errorFor reports through its default branch
// as a transport error.
constexpr long kMaxRedirects = 5;
// Finished easy handles kept for reuse: making one costs more than resetting one.
constexpr size_t kMaxIdleHandles = 8;

// Set only while the shared engine exists, so cancelAllIfStarted() can reach it without
// constructing it.
std::atomic<HttpEngine*> g_shared{nullptr};

// One request from start() until finish(): owned first by the pending queue, then by the active
// map, and destroyed after its response has been moved into the posted closure. The easy handle's
// write data and private pointer both point at it, so it is kept behind unique_ptr and its address
// does not change.
struct Transfer {
    uint64_t id = 0;
    HttpRequest request;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // Set by writeBody when the cap is reached, because curl itself then reports only a write
    // error.
    bool overCap = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
    }
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Counts the bytes already stored plus this chunk: with a 1000-byte cap and 900 bytes stored,
    // a 200-byte chunk trips the cap.
    if (t->response.body.size() + n > t->request.maxResponseBytes) {
        t->overCap = true;
        return 0;  // aborts the transfer with CURLE_WRITE_ERROR
    }
    t->response.body.append(data, n);
    return n;
}

Error makeError(NetErrorCode code, std::string description) {
    return Error{kNetErrorDomain, code, std::move(description)};
}

std::optional<Error> errorFor(CURLcode result, const Transfer& t) {
    if (result == CURLE_OK) return std::nullopt;
    // Checked before the switch so that an over-cap abort is reported as too large rather than as
    // a generic transport failure.
    if (t.overCap || result == CURLE_FILESIZE_EXCEEDED)
        return makeError(kNetErrorTooLarge, format("The reply exceeds %zu bytes.", t.request.maxResponseBytes));
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT:
            return makeError(kNetErrorTimedOut, "The request timed out.");
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return makeError(kNetErrorCannotConnect, "Could not connect to the server.");
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return makeError(kNetErrorUnsupportedUrl, "Unsupported URL.");
        default:
            break;
    }
    // Uses curl's own message for the handle when it wrote one, else the generic text for the
    // code.
    std::string detail = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result);
    return makeError(kNetErrorTransport, format("The transfer failed: %s", detail.c_str()));
}

}  // namespace

struct HttpEngine::Worker {
    explicit Worker(HttpEngine& engine) : engine(engine) {
        multi = newMulti();
        thread = std::thread([this] { run(); });
    }

    // Stop is set and the poll is woken under the lock; dropped is notified so that a cancelAll()
    // waiting on it returns. The thread is joined before the multi handle and the pooled handles
    // are freed, since the worker uses them until it exits.
    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stop = true;
            wakeLocked();
        }
        dropped.notify_all();
        thread.join();
        active.clear();  // run() removed them from the multi handle before it returned
        curl_multi_cleanup(multi);
        for (CURL* easy : idleHandles) curl_easy_cleanup(easy);
    }

    // A handle in its initial state: a finished one reset, or a new one.
    CURL* takeHandle() {
        {
            std::lock_guard lock(mutex);
            if (!idleHandles.empty()) {
                CURL* easy = idleHandles.back();
                idleHandles.pop_back();
                return easy;
            }
        }
        return curl_easy_init();
    }
    // Takes a finished transfer's handle for reuse.
    void keepHandle(Transfer& t) {
        CURL* easy = std::exchange(t.easy, nullptr);
        curl_easy_reset(easy);
        std::lock_guard lock(mutex);
        if (idleHandles.size() < kMaxIdleHandles)
            idleHandles.push_back(easy);
        else
            curl_easy_cleanup(easy);
    }

    static CURLM* newMulti() {
        CURLM* m = curl_multi_init();
        curl_multi_setopt(m, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
        return m;
    }

    // Breaks the worker out of its poll so that it picks up new work. Other threads read the
    // multi handle only under the mutex, since cancelAll() makes the worker replace it.
    void wake() {
        std::lock_guard lock(mutex);
        wakeLocked();
    }
    void wakeLocked() { curl_multi_wakeup(multi); }

    void run() {
        while (true) {
            std::vector<std::unique_ptr<Transfer>> adds;
            std::vector<uint64_t> cancels;
            uint64_t dropAll = 0;
            {
                std::lock_guard lock(mutex);
                // Queued work is taken in one swap, so the lock is held only briefly and curl is
                // driven outside it.
                if (stop) break;
                adds.swap(pending);
                cancels.swap(cancelled);
                // Only the latest request matters: several cancelAll() calls since the last pass
                // are carried out by one replacement, and dropDone then jumps to match.
                if (dropRequested != dropDone) dropAll = dropRequested;
            }
            if (dropAll) {
                // A new multi handle also closes every pooled connection.
                for (auto& [id, t] : active) curl_multi_remove_handle(multi, t->easy);
                active.clear();
                CURLM* old = nullptr;
                {
                    std::lock_guard lock(mutex);
                    old = multi;
                    multi = newMulti();
                    dropDone = dropAll;
                }
                curl_multi_cleanup(old);
                dropped.notify_all();
            }
            for (uint64_t id : cancels) {
                auto it = active.find(id);
                // A transfer already finished, or never added, is ignored; cancel() has already
                // erased its completion, so nothing reaches the caller.
                if (it == active.end()) continue;
                curl_multi_remove_handle(multi, it->second->easy);
                active.erase(it);
            }
            for (auto& t : adds) {
                CURLMcode rc = curl_multi_add_handle(multi, t->easy);
                if (rc != CURLM_OK) {
                    finish(*t, makeError(kNetErrorTransport, curl_multi_strerror(rc)));
                    continue;
                }
                uint64_t id = t->id;
                active.emplace(id, std::move(t));
            }

            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
                CURLcode result = msg->data.result;
                curl_multi_remove_handle(multi, msg->easy_handle);
                auto it = active.find(t->id);
                std::unique_ptr<Transfer> owned = std::move(it->second);
                active.erase(it);
                // The map entry is removed before finish(), so the transfer is owned only by this
                // local and is destroyed when the iteration ends.
                finish(*owned, errorFor(result, *owned));
            }
            // Sleeps until there is socket activity, a curl timer is due, another thread calls
            // wake(), or 1000 ms pass.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& [id, t] : active) curl_multi_remove_handle(multi, t->easy);
    }

    void finish(Transfer& t, const std::optional<Error>& error) {
        if (!error) {
            // Status, content type and the final URL after redirects are read only on success; an
            // error delivers an empty body.
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.response.status);
            char* type = nullptr;
            if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
                t.response.contentType = type;
            char* url = nullptr;
            if (curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) t.response.url = url;
        } else {
            t.response.body.clear();
        }
        if (t.easy) keepHandle(t);
        // prepare runs on the worker thread after the handle has gone back to the pool, so it must
        // not touch main-thread state; its result travels in response.prepared.
        if (!error && t.request.prepare) t.response.prepared = t.request.prepare(t.response);
        uint64_t id = t.id;
        HttpEngine* e = &engine;
        RunLoop::main().post([e, id, error, response = std::move(t.response)] { e->complete(id, error, response); });
    }

    HttpEngine& engine;
    CURLM* multi = nullptr;
    std::thread thread;
    std::unordered_map<uint64_t, std::unique_ptr<Transfer>> active;  // worker thread only

    std::mutex mutex;  // guards what follows
    std::vector<std::unique_ptr<Transfer>> pending;
    std::vector<uint64_t> cancelled;
    uint64_t dropRequested = 0;  // cancelAll() calls so far
    uint64_t dropDone = 0;       // of those, how many the worker has carried out
    std::condition_variable dropped;
    bool stop = false;
    uint64_t nextId = 1;
    std::unordered_map<uint64_t, Completion> completions;
    std::vector<CURL*> idleHandles;
};

HttpEngine::HttpEngine() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    RunLoop::main();  // made first, so it outlives the engine at exit
    m_worker = std::make_unique<Worker>(*this);
    g_shared = this;
}

HttpEngine::~HttpEngine() {
    g_shared = nullptr;
    m_worker.reset();
}

HttpEngine& HttpEngine::shared() {
    static HttpEngine engine;
    return engine;
}

void HttpEngine::cancelAllIfStarted() {
    // Does nothing when the shared engine was never made or has already been destroyed.
    if (HttpEngine* e = g_shared.load()) e->cancelAll();
}

uint64_t HttpEngine::start(HttpRequest request, Completion done) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    const HttpRequest& r = t->request;
    CURL* easy = m_worker->takeHandle();
    t->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Milliseconds with a floor of 1: 10 s gives 10000, and zero or a negative value gives 1
    // rather than curl's 0, which would mean no timeout.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1.0, r.timeoutSeconds * 1000.0)));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxResponseBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    if (r.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        // Points at the transfer's own body string, which lives as long as the handle is in use;
        // curl does not copy POSTFIELDS.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->request.body.c_str());
        // No "Expect: 100-continue" round trip for larger bodies.
        t->headers = curl_slist_append(t->headers, "Expect:");
    }
    if (!r.contentType.empty()) t->headers = curl_slist_append(t->headers, ("Content-Type: " + r.contentType).c_str());
    if (t->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);

    uint64_t id;
    {
        std::lock_guard lock(m_worker->mutex);
        id = m_worker->nextId++;
        t->id = id;
        // The completion and the queued transfer are added under one lock, so cancel() sees both
        // or neither.
        m_worker->completions.emplace(id, std::move(done));
        m_worker->pending.push_back(std::move(t));
    }
    m_worker->wake();
    return id;
}

void HttpEngine::cancel(uint64_t id) {
    {
        std::lock_guard lock(m_worker->mutex);
        // With no completion left the id is finished, already delivered or already cancelled, and
        // nothing more is done. A transfer still queued is simply dropped; one already handed to
        // curl is removed by the worker.
        if (m_worker->completions.erase(id) == 0) return;
        auto& p = m_worker->pending;
        auto it = std::find_if(p.begin(), p.end(), [id](const auto& t) { return t->id == id; });
        if (it != p.end())
            p.erase(it);
        else
            m_worker->cancelled.push_back(id);
    }
    m_worker->wake();
}

void HttpEngine::cancelAll() {
    std::unordered_map<uint64_t, Completion> dropped;  // destroyed outside the lock
    std::vector<std::unique_ptr<Transfer>> pending;
    {
        std::unique_lock lock(m_worker->mutex);
        dropped.swap(m_worker->completions);
        pending.swap(m_worker->pending);
        m_worker->cancelled.clear();
        uint64_t request = ++m_worker->dropRequested;
        m_worker->wakeLocked();
        // Blocks the caller until the worker has replaced its multi handle or is stopping; the
        // wait releases the lock so the worker can take it.
        m_worker->dropped.wait(lock, [&] { return m_worker->dropDone >= request || m_worker->stop; });
    }
}

void HttpEngine::complete(uint64_t id, const std::optional<Error>& error, const HttpResponse& response) {
    Completion done;
    {
        std::lock_guard lock(m_worker->mutex);
        auto it = m_worker->completions.find(id);
        if (it == m_worker->completions.end()) return;  // cancelled meanwhile
        done = std::move(it->second);
        m_worker->completions.erase(it);
    }
    // Called outside the lock, so the callback can itself start or cancel transfers, which take
    // the same mutex.
    done(error, response);
}

}  // namespace platform::net
