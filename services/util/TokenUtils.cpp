#include "services/util/TokenUtils.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "services/util/StringUtils.h"

bool TokenUtils::isSendable(const std::string& token) {
    if (token.empty() || token.size() > kMaxTokenBytes) return false;
    // A control character (NUL, a line break) is never part of an id; bytes of 0x80 and above
    // belong to UTF-8 sequences, which the length check below validates.
    bool control = std::any_of(token.begin(), token.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
    return !control && StringUtils::utf16Length(token).has_value();
}

bool TokenUtils::isSendable(const nlohmann::json& token) {
    if (!token.is_string() && !token.is_number()) return false;
    return isSendable(platform::jsonutil::stringValue(token));
}
