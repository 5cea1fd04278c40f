#pragma once
// One request as the HTTP front hands it to the server's handler.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tools/gameserver/ReceivedFile.h"

namespace gameserver {

// What became of a request's body, as the body policy (BodyPolicy.h) decides it.
enum class BodyRefusal {
    None,
    // Above BodyPolicy::maxBytes, the form's field limits, or its file's maxFileBytes (413).
    TooLarge,
    // The form's token refused, or come after the file passed what may wait for it (401).
    Unauthorized,
    // BodyPolicy::refuse, or no room left to write the file (507).
    NoRoom,
};

struct HttpRequest {
    std::string method;  // GET for HEAD too (the library leaves out the body)
    std::string path;    // decoded, without the query (nor the scheme and authority of an absolute target)
    std::string host;    // the Host header, or the authority of an absolute target
    std::string contentType;
    std::string remoteIp;
    std::string body;  // a body kept whole
    // A multipart body: its fields, and whether it parsed.
    std::map<std::string, std::string> fields;
    std::optional<ReceivedFile> file;
    bool malformed = false;
    // Why the body was refused, read and dropped (nothing of it is kept, no field nor file):
    // the handler answers with the refusal's status.
    BodyRefusal refused = BodyRefusal::None;
    // Set on the second call of a request whose first reply was deferred.
    bool resumed = false;
};

}  // namespace gameserver
