#pragma once
// The handler's reply to one request.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/FileDescriptor.h"
#include "tools/gameserver/Deferral.h"

namespace gameserver {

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
