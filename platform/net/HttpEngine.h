#pragma once
// The transfer core: one worker thread drives every HTTP transfer of the process through a
// libcurl multi handle, so many requests are in flight at once without a thread each.
// Completions come back on the main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/net/HttpMessage.h"

namespace platform::net {

class HttpEngine {
public:
    // Runs on the main thread: an error for a failed transfer (no connection, timeout, a reply
    // over the cap, a refused scheme), otherwise the reply whatever its status.
    using Completion = std::function<void(const std::optional<Error>& error, const HttpResponse& response)>;

    static HttpEngine& shared();

    // Starts a transfer from any thread; returns its id. Only http and https are allowed, also
    // on redirects. `done` runs exactly once unless the transfer is cancelled first.
    uint64_t start(HttpRequest request, Completion done);
    // Drops a transfer; its completion never runs.
    void cancel(uint64_t id);
    // Drops every transfer and closes every pooled connection; returns once the worker has done
    // so (tests start clean with this, and servers they stop need not wait for idle clients).
    void cancelAll();
    // cancelAll() on the shared engine if it was ever made; makes none.
    static void cancelAllIfStarted();

    ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

private:
    HttpEngine();
    void complete(uint64_t id, const std::optional<Error>& error, const HttpResponse& response);

    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

}  // namespace platform::net
