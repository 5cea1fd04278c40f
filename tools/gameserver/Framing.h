#pragma once
// What a request's line and headers say about its framing, read before the HTTP library acts on
// them: the cases HTTP/1.1 allows only one reading of, or none, which the library would let
// pass (a Transfer-Encoding beside a Content-Length, differing lengths, codings other than
// chunked, control bytes in a header or in the path).
#include <optional>
#include <string>

namespace gameserver {

class Framing {
public:
    // Whether a request target, as sent, holds a control byte (or a space), as it stands or
    // percent-encoded in its path: such a request is refused (400).
    static bool targetHasControl(const char* rawTarget);
    // Each header as it came.
    void header(const char* name, const char* value);
    // The status the request is refused with for its framing (400, or 501 for a transfer coding
    // other than chunked); 0 when its framing is sound.
    int refusal() const;
    // The Content-Length as sent, when there is one.
    std::optional<std::string> contentLength() const;

private:
    int m_contentLengths = 0;
    bool m_lengthsDiffer = false;
    std::string m_firstLength;
    int m_transferEncodings = 0;
    bool m_onlyChunked = true;
    bool m_controlInHeader = false;
};

}  // namespace gameserver
