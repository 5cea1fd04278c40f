#pragma once
// Values a reply hands over for the client to send back as they are (a session id, a share
// code). The server reads its forms only up to a few KiB and refuses a NUL or broken UTF-8, so
// such a value, once stored, would break every later request that carries it.
#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace TokenUtils {
// Far above any id the server makes (32 characters), far below its form limit (8 KiB).
inline constexpr size_t kMaxTokenBytes = 1024;
// Not empty, at most kMaxTokenBytes, valid UTF-8 without control characters.
bool isSendable(const std::string& token);
// A string, or a number sent as its decimal text, that isSendable().
bool isSendable(const nlohmann::json& token);
}  // namespace TokenUtils
