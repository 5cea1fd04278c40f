#pragma once
// One request as the HTTP front hands it to the server's handler.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tools/gameserver/ReceivedFile.h"

namespace gameserver {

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
    // The body passed BodyPolicy::maxBytes or the form's field limits (and was dropped): the
    // handler answers 413.
    bool tooLarge = false;
    // The form's token was missing, late or refused (BodyPolicy::tokenField): the body was
    // dropped and nothing stored; the handler answers 401.
    bool unauthorized = false;
    // BodyPolicy::refuse, or no room left to write the file: nothing kept; the handler answers 507.
    bool noRoom = false;
    // Set on the second call of a request whose first reply was deferred.
    bool resumed = false;
};

}  // namespace gameserver
