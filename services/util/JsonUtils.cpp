/*
 * Thin wrappers over platform::jsonutil parse and dump. Only the string variant logs a failure.
 */
#include "services/util/JsonUtils.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"

std::optional<nlohmann::json> JsonUtils::jsonObjectFromString(const std::string& text) {
    auto v = platform::jsonutil::parse(text);
    if (!v) {
        std::string why = "not a JSON array or object";
        // This second parse only recovers an error message for the log. Text that nlohmann accepts
        // but jsonutil refuses, such as a bare number, keeps the default reason.
        try {
            auto parsed = nlohmann::json::parse(text);
            (void)parsed;
        } catch (const std::exception& e) {
            why = e.what();
        }
        platform::Log::error("object from json error : " + text + " " + why);
    }
    return v;
}

std::optional<nlohmann::json> JsonUtils::jsonObjectFromData(const std::string& bytes) {
    return platform::jsonutil::parse(bytes);
}

std::string JsonUtils::jsonString(const nlohmann::json& value) {
    return platform::jsonutil::dump(value);
}
