#pragma once
// The handler's reply to one request, and what it may ask the server to wait for first.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/FileDescriptor.h"

namespace gameserver {

// What the handler asks the server to wait for before serving the request again (as resumed):
// until `until`, or until `ready()` holds when wake() is called, whichever comes first.
struct Deferral {
    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
    std::function<bool()> ready;
    std::function<void()> onResume;  // runs once: before the request is served again, or as its connection ends
};

struct HttpReply {
    int status = 200;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Instead of `body`: bytes that outlive the reply (they are sent as they are, not copied) ...
    const std::string* staticBody = nullptr;
    std::shared_ptr<const std::string> sharedBody;
    // ... or an open file of this size, streamed and then closed by the server.
    platform::FileDescriptor file;
    uint64_t fileBytes = 0;
    std::optional<Deferral> defer;

    void set(std::string content, std::string type) {
        body = std::move(content);
        contentType = std::move(type);
    }
};

}  // namespace gameserver
