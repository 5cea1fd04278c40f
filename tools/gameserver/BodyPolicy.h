#pragma once
// How the HTTP front takes a request's body (RequestBody.cpp), decided by the server once the
// request's headers are in. A body it refuses comes to the handler as a BodyRefusal
// (HttpRequest.h), with nothing of it kept.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace gameserver {

struct BodyPolicy {
    // Above this many bytes the body is refused as TooLarge: at once when the
    // declared length says so (after reading and dropping it while it is within `drainBytes`
    // more, so that a client that sends the body before reading reads the answer); a chunked
    // body once it ends, or with a 413 and the connection closed as soon as it passes
    // `drainBytes` beyond the limit.
    uint64_t maxBytes = 0;
    uint64_t drainBytes = 16 * 1024 * 1024;
    // Refused at once as NoRoom, before any of the body is read.
    bool refuse = false;
    // A multipart/form-data body: the field named `fileField` goes to a new file in `spoolDir`,
    // the other fields to memory, at most `maxFields` of them in `maxFieldsBytes` (names and
    // values together; past either, or a file above `maxFileBytes`, the body is TooLarge).
    // Otherwise the body is kept whole.
    bool multipart = false;
    std::string fileField;
    std::filesystem::path spoolDir;
    uint64_t maxFileBytes = 0;
    size_t maxFields = 8;
    size_t maxFieldsBytes = 8 * 1024;
    // When set, the file is written only once the field `tokenField` has arrived and
    // `tokenGood` accepts it. Until then at most `unverifiedFileBytes` of it wait in memory,
    // counted against the server's own allowance (HttpServer::Limits::maxUnverifiedBytes) until
    // the token is known or the request ends; each request gives back exactly what it took.
    // A file that passes `unverifiedFileBytes` before its token, a token refused, or a server
    // whose allowance the other requests hold makes the body Unauthorized: the rest is read and
    // dropped, and nothing reaches the disk.
    std::string tokenField;
    std::function<bool(const std::string&)> tokenGood;
    size_t unverifiedFileBytes = 64 * 1024;
    // Asked before each piece of the file is written: false stops the writing (NoRoom).
    std::function<bool()> room;
};

}  // namespace gameserver
