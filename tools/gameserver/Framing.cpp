/*
 * Gathers what a request's line and headers say about their framing, as the HTTP library hands
 * them over one at a time, and then judges them in one fixed order. requestLine() and header() set
 * counters and flags and add up the bytes of a plain spelling of the head. headBytes() records the
 * size of the head as it actually arrived. refusal() reads all of these, so it is meaningful only
 * after the line, every header and the head's size have been given.
 */
#include "tools/gameserver/Framing.h"

#include <strings.h>

#include <cstring>

namespace gameserver {

namespace {

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// Returns -1 for anything that is not a hex digit, so a '%' near the end of the string fails the
// first test and the byte after the terminator is never read.
int hexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

}  // namespace

// Only escapes before the first '?' are decoded: "/a%0Ab" gives 0x0A and is refused, while
// "/a?x=%0A" passes; a raw control byte or space is refused anywhere.
bool Framing::targetHasControl(const char* raw) {
    bool inPath = true;
    for (const char* p = raw; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (isControl(c) || c == ' ') return true;
        if (c == '?') inPath = false;
        if (c == '%' && inPath && hexDigit(p[1]) >= 0 && hexDigit(p[2]) >= 0 &&
            isControl(static_cast<unsigned char>(hexDigit(p[1]) * 16 + hexDigit(p[2]))))
            return true;
    }
    return false;
}

void Framing::requestLine(const std::string& method, const std::string& rawTarget, const std::string& version) {
    m_controlInTarget = targetHasControl(rawTarget.c_str());
    m_http11 = version == "HTTP/1.1";
    // The plain spelling is "method SP target SP version CRLF", plus 2 for the blank line that
    // ends the head: "GET / HTTP/1.1" counts 3+1+1+1+8+2+2 = 18.
    m_seenBytes += method.size() + 1 + rawTarget.size() + 1 + version.size() + 2 + 2;
}

void Framing::header(const char* name, const char* value) {
    // A tab is allowed in both name and value here; a tab in a name is still caught as whitespace
    // below.
    for (const char* text : {name, value})
        for (const char* p = text; *p; ++p)
            if (isControl(static_cast<unsigned char>(*p)) && *p != '\t') m_controlInHeader = true;
    for (const char* p = name; *p; ++p)
        if (*p == ' ' || *p == '\t') m_spaceInName = true;
    const size_t nameBytes = std::strlen(name), valueBytes = std::strlen(value);
    // Counted as "Name: value" CRLF, the ": " and CRLF being 2 bytes each.
    m_seenBytes += nameBytes + 2 + valueBytes + 2;
    if (::strcasecmp(name, "Host") == 0) ++m_hosts;
    if (::strcasecmp(name, "Content-Length") == 0) {
        // Later copies are compared as exact text, so "5" and "05" count as differing.
        if (m_contentLengths++ == 0)
            m_firstLength = value;
        else if (m_firstLength != value)
            m_lengthsDiffer = true;
    } else if (::strcasecmp(name, "Transfer-Encoding") == 0) {
        ++m_transferEncodings;
        // Matched whole and case-insensitively: "Chunked" keeps the flag, but "gzip, chunked" in
        // one header clears it and leads to 501.
        if (::strcasecmp(value, "chunked") != 0) m_onlyChunked = false;
    }
}

// A default Refusal (status 0) means no check in the table held.
Framing::Refusal Framing::refusal() const {
    struct Check {
        bool found;
        Refusal refusal;
    };
    // In order: the first that holds is the answer.
    const Check table[] = {
        {m_controlInTarget, {400, "a control byte or a space in the request target"}},
        {m_headBytes > m_seenBytes,
         {400,
          "bytes in the request line or a header that cannot be read: a NUL, a folded "
          "header line, or whitespace around a header value"}},
        {m_controlInHeader, {400, "a control byte in a header"}},
        {m_spaceInName, {400, "whitespace before a header's colon"}},
        {m_hosts > 1, {400, "more than one Host header"}},
        {m_http11 && m_hosts == 0, {400, "no Host header, which version 1.1 asks for"}},
        {m_lengthsDiffer, {400, "Content-Length headers that differ"}},
        {m_transferEncodings > 0 && m_contentLengths > 0, {400, "a Transfer-Encoding beside a Content-Length"}},
        {m_transferEncodings > 1 || !m_onlyChunked, {501, "a transfer coding other than chunked"}},
    };
    for (const Check& check : table)
        if (check.found) return check.refusal;
    return {};
}
std::optional<std::string> Framing::contentLength() const {
    // The first value as sent, even when later copies differed.
    if (m_contentLengths == 0) return std::nullopt;
    return m_firstLength;
}

}  // namespace gameserver
