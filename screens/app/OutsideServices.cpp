/*
 * Records the keys and credentials given to the analytics and social clients in one process-wide
 * Recorded value, and logs each call with its secrets shortened by masked. state() keeps that
 * value as a function-local static, so it is built on first use. recorded() reads it, and
 * resetForTesting() replaces it with a default-constructed one. handleOpenURL only logs the link
 * and answers false.
 */
#include <nlohmann/json.hpp>

#include "screens/app/OutsideServices.h"

#include "platform/foundation/Log.h"

using platform::format;
using platform::Log;

namespace {
OutsideServices::Recorded& state() {
    static OutsideServices::Recorded recorded;
    return recorded;
}
}  // namespace

// Keeps the first four characters and stars out the rest, so the length still shows: "abcdefgh"
// gives "abcd****". A secret of four characters or fewer becomes all stars, so none of it appears.
std::string OutsideServices::masked(const std::string& secret) {
    if (secret.size() <= 4) return std::string(secret.size(), '*');
    return secret.substr(0, 4) + std::string(secret.size() - 4, '*');
}

void OutsideServices::startAnalytics(const std::string& appKey, const std::string& channelId, int scenario) {
    state().analyticsAppKey = appKey;
    state().analyticsChannelId = channelId;
    state().analyticsScenario = scenario;
    Log::info(format("analytics: started with app key %s, channel \"%s\", scenario %d (records nothing on this desktop)",
                     masked(appKey).c_str(), channelId.c_str(), scenario));
}

void OutsideServices::setSocialAppKey(const std::string& appKey) {
    state().socialAppKey = appKey;
    Log::info(format("social: app key %s", masked(appKey).c_str()));
}

void OutsideServices::setWeChatAppId(const std::string& appId, const std::string& appSecret,
                                     const std::string& redirectUrl) {
    state().weChatAppId = appId;
    state().weChatAppSecret = appSecret;
    state().weChatRedirectUrl = redirectUrl;
    if (!appSecret.empty()) Log::addSecret(appSecret);
    Log::info(format("social: WeChat app id %s, app secret %s, redirect \"%s\"", appId.c_str(),
                     masked(appSecret).c_str(), redirectUrl.c_str()));
}

bool OutsideServices::handleOpenURL(const std::string& url) {
    Log::info(format("social: no platform answers the link %s", url.c_str()));
    return false;
}

const OutsideServices::Recorded& OutsideServices::recorded() { return state(); }

void OutsideServices::resetForTesting() { state() = Recorded{}; }
