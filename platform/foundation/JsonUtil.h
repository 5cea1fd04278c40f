#pragma once
// Lenient readers for JSON replies: they never throw and never cast out of range.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Numeric.h"

namespace platform::jsonutil {

using Json = nlohmann::json;

// The integer value of a number, a numeric string (leading digits) or a boolean; 0 otherwise.
// Fractions are truncated toward zero; values beyond int64 saturate; NaN gives 0.
int64_t integerValue(const Json& v);
// The double value of a number, a numeric string or a boolean; 0 otherwise.
double doubleValue(const Json& v);
// A string's text; numbers give their decimal text; anything else gives "".
std::string stringValue(const Json& v);
// True only for an integer value of exactly 1.
bool isOne(const Json& v);

// The member of an object, or a null value when `v` is no object or lacks the key.
const Json& member(const Json& v, const std::string& key);
int64_t integerAt(const Json& v, const std::string& key);
double doubleAt(const Json& v, const std::string& key);
// Present only when the member is a string.
std::optional<std::string> stringAt(const Json& v, const std::string& key);

// Parses text; the top level must be an array or an object. Never throws.
std::optional<Json> parse(const std::string& text);
// Compact serialization; invalid UTF-8 is replaced, never thrown.
std::string dump(const Json& v);

}  // namespace platform::jsonutil
