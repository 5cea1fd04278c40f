#include "services/net/ServerSettings.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

namespace services {

namespace {

// The server's fields whose values are secrets: the key-based net of every log line.
[[maybe_unused]] const bool g_secretFieldsRegistered = [] {
    for (const char* name : {"sid", "access_token", "token", "upload_token", "snake_sign", "signing_key"})
        platform::Log::addSecretKey(name);
    return true;
}();

}  // namespace

std::string serverBaseUrl() {
    std::string url = platform::Settings::string("base_url", kDefaultBaseUrl);
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

std::string signingKey() {
    std::string key = platform::Settings::string("signing_key", kDefaultSigningKey);
    platform::Log::addSecret(key);
    return key;
}

std::string appVersion() {
    return platform::Settings::string("app_version", kDefaultAppVersion);
}

}  // namespace services
