#pragma once
// A form's file as it arrives: written to a temporary file of its own in the policy's folder,
// once the form's token is good (BodyPolicy::tokenField); until then held in memory within the
// request's and the server's allowance. Each step returns the upload's verdict so far; once it
// is a refusal, the file is dropped and the rest of it ignored.
#include <atomic>
#include <cstddef>
#include <string>

#include "platform/foundation/FileDescriptor.h"
#include "tools/gameserver/BodyPolicy.h"
#include "tools/gameserver/HttpRequest.h"

namespace gameserver {

class UploadSpool {
public:
    // `unverified` counts the bytes every request holds while its token is unknown, up to
    // `maxUnverified` in all. The file is `request.file`; the token is read from its fields.
    UploadSpool(const BodyPolicy& policy, HttpRequest& request, std::atomic<size_t>& unverified, size_t maxUnverified);
    ~UploadSpool();  // gives back its allowance, and removes a file the handler did not take
    UploadSpool(const UploadSpool&) = delete;
    UploadSpool& operator=(const UploadSpool&) = delete;

    // The file's next bytes.
    BodyRefusal take(const char* data, size_t size);
    // Asks about the token once its field is whole: when the field after it starts, and at the end.
    BodyRefusal checkToken();
    // The body is in: the file written whole and closed (its close checked, so that a write
    // the system reports late is not taken for a stored file), or dropped (no token at all
    // leaves the handler to refuse the form).
    BodyRefusal finish();
    BodyRefusal verdict() const { return m_refusal; }
    // Lets go of what is held or written.
    void drop();

private:
    enum class Token { Unknown, Good, Refused };
    bool gated() const { return !m_policy.tokenField.empty() && m_policy.tokenGood; }
    BodyRefusal refuse(BodyRefusal why);
    bool open();
    bool flush();
    void releaseUnverified();

    const BodyPolicy& m_policy;
    HttpRequest& m_request;
    std::atomic<size_t>& m_unverifiedTotal;
    size_t m_maxUnverified;
    platform::FileDescriptor m_file;
    std::string m_buffer;
    bool m_failed = false;  // the file could not be written (for a reason other than room)
    BodyRefusal m_refusal = BodyRefusal::None;
    Token m_token = Token::Unknown;
    size_t m_unverified = 0;  // bytes held under m_unverifiedTotal
};

}  // namespace gameserver
