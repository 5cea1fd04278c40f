/*
 * Converts loosely typed JSON values into int64, double and string without throwing. Each reader
 * switches on the value's type: numbers are clamped, booleans become 0 or 1, numeric strings go
 * through strtoll or strtod, and anything else becomes zero or empty. The *At helpers go through
 * member(), so a missing key or a non-object reads like null. parse() first scans the raw text for
 * nesting deeper than kMaxDepth, then lets nlohmann parse without exceptions and keeps only an
 * object or array top level.
 */
#include "platform/foundation/JsonUtil.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

namespace platform::jsonutil {

namespace {

// Reads the leading integer and ignores trailing text: "42abc" gives 42 and "abc" gives 0. When
// the digits run into a fraction or exponent, the text is read again as a double and truncated, so
// "3.9" gives 3, "-2.5" gives -2 and "1e3" gives 1000; "1e999" overflows to infinity and gives 0.
int64_t integerFromString(const std::string& s) {
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p) return 0;
    if (*end == '.' || *end == 'e' || *end == 'E') {
        double d = std::strtod(p, nullptr);
        return std::isfinite(d) ? saturatingInt64(d) : 0;
    }
    return static_cast<int64_t>(v);  // strtoll saturates on overflow
}

}  // namespace

int64_t integerValue(const Json& v) {
    switch (v.type()) {
        case Json::value_t::number_integer:
            return v.get<int64_t>();
        case Json::value_t::number_unsigned: {
            uint64_t u = v.get<uint64_t>();
            // Unsigned values above INT64_MAX clamp to it, so 18446744073709551615 gives
            // 9223372036854775807.
            return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                  : static_cast<int64_t>(u);
        }
        case Json::value_t::number_float:
            return saturatingInt64(v.get<double>());
        case Json::value_t::boolean:
            return v.get<bool>() ? 1 : 0;
        case Json::value_t::string:
            return integerFromString(v.get_ref<const std::string&>());
        default:
            return 0;
    }
}

double doubleValue(const Json& v) {
    switch (v.type()) {
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: {
            // Integers beyond 2^53 are rounded by the conversion to double.
            double d = v.get<double>();
            return std::isfinite(d) ? d : 0.0;
        }
        case Json::value_t::boolean:
            return v.get<bool>() ? 1.0 : 0.0;
        case Json::value_t::string: {
            const std::string& s = v.get_ref<const std::string&>();
            char* end = nullptr;
            // strtod skips leading whitespace and stops at trailing text, so "12.5kg" gives 12.5.
            double d = std::strtod(s.c_str(), &end);
            // "nan", "inf" and overflowing texts read as absent.
            return end == s.c_str() || !std::isfinite(d) ? 0.0 : d;
        }
        default:
            return 0.0;
    }
}

std::string stringValue(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    // is_number_integer() holds for unsigned values too, so the unsigned case comes first:
    // read as int64, a value above its range would print as negative.
    if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    // JSON has no text for NaN and infinity (they would print as "null"): they read as absent.
    if (v.is_number_float()) return std::isfinite(v.get<double>()) ? v.dump() : std::string();
    return {};
}

// Goes through integerValue, so true, the string "1" and 1.5 (truncated) also count as one.
bool isOne(const Json& v) {
    return integerValue(v) == 1;
}

const Json& member(const Json& v, const std::string& key) {
    // Function-local static, so a reference can be returned for a missing member and stays valid
    // for the whole program.
    static const Json null;
    if (!v.is_object()) return null;
    auto it = v.find(key);
    return it == v.end() ? null : *it;
}

int64_t integerAt(const Json& v, const std::string& key) {
    return integerValue(member(v, key));
}
double doubleAt(const Json& v, const std::string& key) {
    return doubleValue(member(v, key));
}

std::optional<std::string> stringAt(const Json& v, const std::string& key) {
    const Json& m = member(v, key);
    if (!m.is_string()) return std::nullopt;
    return m.get<std::string>();
}

// Counts brackets outside string literals, skipping the character after a backslash so that an
// escaped quote does not end the string. Runs before the parser so that over-deep text is refused
// before nlohmann builds any of it.
bool nestedTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::optional<Json> parse(const std::string& text) {
    if (nestedTooDeep(text)) return std::nullopt;
    // A null callback and allow_exceptions=false make nlohmann return a discarded value on
    // malformed text instead of throwing.
    Json v = Json::parse(text, nullptr, false);
    if (v.is_discarded() || !(v.is_object() || v.is_array())) return std::nullopt;
    return v;
}

std::string dump(const Json& v) {
    // An indent of -1 selects the single-line form.
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace platform::jsonutil
