#include "tools/gameserver/Framing.h"

#include <strings.h>

namespace gameserver {

namespace {

bool isControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

int hexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

}  // namespace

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

void Framing::header(const char* name, const char* value) {
    for (const char* text : {name, value})
        for (const char* p = text; *p; ++p)
            if (isControl(static_cast<unsigned char>(*p)) && *p != '\t') m_controlInHeader = true;
    if (::strcasecmp(name, "Content-Length") == 0) {
        if (m_contentLengths++ == 0)
            m_firstLength = value;
        else if (m_firstLength != value)
            m_lengthsDiffer = true;
    } else if (::strcasecmp(name, "Transfer-Encoding") == 0) {
        ++m_transferEncodings;
        if (::strcasecmp(value, "chunked") != 0) m_onlyChunked = false;
    }
}

int Framing::refusal() const {
    if (m_controlInHeader || m_lengthsDiffer || (m_transferEncodings > 0 && m_contentLengths > 0)) return 400;
    if (m_transferEncodings > 1 || !m_onlyChunked) return 501;
    return 0;
}

std::optional<std::string> Framing::contentLength() const {
    if (m_contentLengths == 0) return std::nullopt;
    return m_firstLength;
}

}  // namespace gameserver
