#pragma once
// JSON text to value and back, as the stores use it.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace JsonUtils {
// Parses text whose top level is an array or an object; a failure logs
// "object from json error : <text> <error>" and gives nothing.
std::optional<nlohmann::json> jsonObjectFromString(const std::string& text);
// As above for bytes, without logging.
std::optional<nlohmann::json> jsonObjectFromData(const std::string& bytes);
// Compact JSON text (no indentation or line breaks).
std::string jsonString(const nlohmann::json& value);
}  // namespace JsonUtils
