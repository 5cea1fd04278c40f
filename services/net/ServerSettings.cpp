#include "services/net/ServerSettings.h"

#include <mutex>
#include <optional>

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
    std::string otherType;
    std::optional<std::string> key = platform::Settings::text("signing_key", &otherType);
    if (!key || key->empty()) {
        // Signed with such a key, every request would be refused. Said once per kind of fault,
        // not on every request; the value is a secret and is never logged.
        std::string fault;
        if (!otherType.empty())
            fault = "is " + otherType + ", not text";
        else if (key)
            fault = "is empty";
        if (!fault.empty()) {
            static std::mutex mutex;
            static std::string saidLast;
            std::lock_guard lock(mutex);
            if (fault != saidLast)
                platform::Log::error("the setting signing_key " + fault + "; ignored, the default key is used");
            saidLast = fault;
        }
        key = kDefaultSigningKey;
    }
    platform::Log::addSecret(*key);
    return *key;
}

std::string appVersion() {
    return platform::Settings::string("app_version", kDefaultAppVersion);
}

}  // namespace services
