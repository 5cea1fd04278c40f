#pragma once
// What a request's line and headers say about its framing, read before the HTTP library acts on
// them: the cases HTTP/1.1 allows only one reading of, or none, which the library would let
// pass (codings, lengths, control bytes, NULs, folded lines, whitespace in a name, Host). Each
// refusal names its problem (the table in Framing.cpp).
#include <cstddef>
#include <optional>
#include <string>

namespace gameserver {

class Framing {
public:
    struct Refusal {
        int status = 0;  // 0: the framing is sound
        const char* problem = "";
    };

    // Whether a request target, as sent, holds a control byte (or a space), as it stands or
    // percent-encoded in its path: such a request is refused (400).
    static bool targetHasControl(const char* rawTarget);
    // The request line as the library read it, the target as sent.
    void requestLine(const std::string& method, const std::string& rawTarget, const std::string& version);
    // Each header as it came.
    void header(const char* name, const char* value);
    // The bytes of the request's line and headers as they came: more than the line and the headers
    // the library handed over take (written plainly) means some it did not hand over, such as a
    // NUL, which ends a value or the target early, or a folded line.
    void headBytes(size_t bytes) { m_headBytes = bytes; }
    // The first problem of the table, if any: 400, or 501 for a transfer coding other than chunked.
    Refusal refusal() const;
    // The Content-Length as sent, when there is one.
    std::optional<std::string> contentLength() const;

private:
    int m_contentLengths = 0;
    bool m_lengthsDiffer = false;
    std::string m_firstLength;
    int m_transferEncodings = 0;
    bool m_onlyChunked = true;
    bool m_controlInHeader = false;
    bool m_controlInTarget = false;
    bool m_spaceInName = false;
    int m_hosts = 0;
    bool m_http11 = false;
    size_t m_seenBytes = 0;  // the line and headers as handed over, written plainly
    size_t m_headBytes = 0;
};

}  // namespace gameserver
