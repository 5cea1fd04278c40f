#pragma once
// The request signature shared with the game client, and the form-body reader and checks.
#include <optional>
#include <string>
#include <string_view>

#include "tools/gameserver/GameServer.h"

namespace gameserver {

// "POST&<path>&<pairs>": the "k=v" pairs of every parameter but "snake_sign", values as they
// are (not escaped), sorted by their lower-cased text (byte order) and joined with "&".
std::string signatureBaseString(const std::string& path, const Params& params);

// Base64 of HMAC-SHA1(key, base string).
std::string signRequest(const std::string& key, const std::string& path, const Params& params);

// True when params["snake_sign"] is the signature of the rest; compared in constant time.
bool verifyRequest(const std::string& key, const std::string& path, const Params& params);

// Decodes an application/x-www-form-urlencoded body ("+" is a space, %XX a byte). Empty
// when the body is malformed: a bad escape or a key given twice.
std::optional<Params> parseFormBody(std::string_view body);

// The name of the first parameter whose name or value holds a NUL byte or is not valid UTF-8.
std::optional<std::string> unreadableParameter(const Params& params);

}  // namespace gameserver
