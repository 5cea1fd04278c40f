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

// Whether the raw request target holds a control byte (or a space), as it stands or
// percent-encoded in its path.
bool targetHasControl(const std::string& raw) {
    const size_t query = raw.find('?');
    for (size_t i = 0; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (isControl(c) || c == ' ') return true;
        if (c == '%' && i < query && i + 2 < raw.size() && hexDigit(raw[i + 1]) >= 0 && hexDigit(raw[i + 2]) >= 0 &&
            isControl(static_cast<unsigned char>(hexDigit(raw[i + 1]) * 16 + hexDigit(raw[i + 2]))))
            return true;
    }
    return false;
}

}  // namespace

void Framing::header(const std::string& name, const std::string& value) {
    for (const std::string* text : {&name, &value})
        for (unsigned char c : *text)
            if (isControl(c) && c != '\t') m_controlInHeader = true;
    if (::strcasecmp(name.c_str(), "Content-Length") == 0) {
        if (m_contentLengths++ == 0)
            m_firstLength = value;
        else if (value != m_firstLength)
            m_lengthsDiffer = true;
    } else if (::strcasecmp(name.c_str(), "Transfer-Encoding") == 0) {
        ++m_transferEncodings;
        if (::strcasecmp(value.c_str(), "chunked") != 0) m_onlyChunked = false;
    }
}

int Framing::refusal(const std::string& rawTarget) const {
    if (m_controlInHeader || targetHasControl(rawTarget) || m_lengthsDiffer ||
        (m_transferEncodings > 0 && m_contentLengths > 0))
        return 400;
    if (m_transferEncodings > 1 || !m_onlyChunked) return 501;
    return 0;
}

std::optional<std::string> Framing::contentLength() const {
    if (m_contentLengths == 0) return std::nullopt;
    return m_firstLength;
}

}  // namespace gameserver
