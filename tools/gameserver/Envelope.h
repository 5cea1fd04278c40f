#pragma once
// The JSON envelope of every endpoint's reply: {"code", "message", "data"}.
#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"

namespace gameserver {

inline constexpr const char* kJsonType = "application/json; charset=utf-8";

inline std::string envelope(int64_t code, const std::string& message, nlohmann::json data) {
    nlohmann::json reply = nlohmann::json::object();
    reply["code"] = code;
    reply["message"] = message;
    reply["data"] = std::move(data);
    return platform::jsonutil::dump(reply);
}

}  // namespace gameserver
