#include "screens/app/AppDelegate.h"

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "platform/net/SocialClient.h"
#include "services/net/OVHTTPClient.h"

AppDelegate& AppDelegate::shared() {
    static AppDelegate* delegate = new AppDelegate();
    return *delegate;
}

void AppDelegate::loadDeviceId() {
    auto stored = platform::Keychain::get(kCoiltrekDeviceIdKey);
    if (stored && !stored->empty()) {
        setDeviceId(*stored);
        return;
    }
    setDeviceId(platform::crypto::uniqueId());
    if (!platform::Keychain::set(kCoiltrekDeviceIdKey, m_deviceId))
        platform::Log::error("could not store the device identifier; a new one will be made at the next launch");
}

void AppDelegate::setDeviceId(std::string v) {
    m_deviceId = std::move(v);
    OVHTTPClient::sharedClient().setDeviceId(m_deviceId);
}

std::vector<std::string> AppDelegate::sharePlatforms() {
    std::vector<std::string> platforms;
    if (platform::net::SocialClient::isWeChatInstalledAndSupported()) {
        platforms.push_back("wxtimeline");
        platforms.push_back("wxsession");
    }
    if (platform::net::SocialClient::isQQInstalledAndSupported()) {
        platforms.push_back("qzone");
        platforms.push_back("qq");
    }
    platforms.push_back("sina");
    return platforms;
}

void AppDelegate::resetForTesting() {
    shared() = AppDelegate();
}
