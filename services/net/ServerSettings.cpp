#include "services/net/ServerSettings.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

namespace services {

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
