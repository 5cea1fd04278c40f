#pragma once
// A request's body as the HTTP front takes it, within the policy the server set once the
// request's headers were in (BodyPolicy.h): kept whole in memory, or a multipart form parsed as
// it comes, its fields kept and its file written to disk (UploadSpool.h). What the body comes
// to is one verdict, BodyRefusal::None or why it was refused; a refused body is dropped at once
// and the rest of it read without being kept. The library's header stays in the .cpp.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/gameserver/BodyPolicy.h"
#include "tools/gameserver/HttpRequest.h"
#include "tools/gameserver/UploadSpool.h"

struct MHD_Connection;
struct MHD_PostProcessor;

namespace gameserver {

class RequestBody {
public:
    // `unverified` and `maxUnverified`: the server's allowance of file bytes waiting for their
    // tokens (UploadSpool).
    RequestBody(HttpRequest& request, std::atomic<size_t>& unverified, size_t maxUnverified);
    ~RequestBody();
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;

    // Sets the request's policy before a byte of its body comes; `declared` is its
    // Content-Length (none for a chunked body). True when it is refused at once, unread: the
    // policy refuses it, or its declared length is more than the limit and what may be drained.
    bool begin(MHD_Connection* connection, BodyPolicy policy, std::optional<uint64_t> declared);
    // The body's next bytes.
    void take(const char* data, size_t size);
    // Refused, and sent on past the limit by more than what is drained: not worth reading on.
    bool pastDrain() const;
    // The body is whole: its verdict. A form's file is then written whole and closed.
    BodyRefusal finish();
    BodyRefusal verdict() const { return m_refusal; }
    // Lets go of the body and of everything taken from it (fields, file).
    void drop();

    // For the form parser: the next bytes of field `key`; false stops the parsing.
    bool field(const char* key, const char* data, size_t size);

private:
    void refuse(BodyRefusal why);

    HttpRequest& m_request;
    std::atomic<size_t>& m_unverified;
    size_t m_maxUnverified;
    BodyPolicy m_policy;
    uint64_t m_received = 0;
    BodyRefusal m_refusal = BodyRefusal::None;
    MHD_PostProcessor* m_form = nullptr;
    size_t m_fieldCount = 0, m_fieldBytes = 0;
    std::string m_lastField;
    std::optional<UploadSpool> m_upload;  // the form's file
};

}  // namespace gameserver
