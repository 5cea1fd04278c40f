/*
 * Implements the application delegate: one process-wide instance kept in a function-local static,
 * a launch that sets up the window, outside services, rating prompt, device identifier and push,
 * and life-cycle hooks that refresh data from the server. Push registration results come back
 * through the push client's token handler and are sent on as notifications. The device identifier
 * is kept in the keychain and copied into the HTTP client so that requests carry it.
 */
#include "screens/app/AppDelegate.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Settings.h"
#include "platform/net/PushClient.h"
#include "platform/net/SocialClient.h"
#include "platform/ui/Window.h"
#include "screens/app/AnimateViewController.h"
#include "screens/app/OutsideServices.h"
#include "screens/app/RatingPrompt.h"
#include "screens/menu/StartViewController.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/net/OVHTTPClient.h"
#include "services/push/OVPushService.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"

using platform::format;
using platform::Log;

namespace {
std::shared_ptr<AppDelegate>& instance() {
    // Made on first use; resetForTesting assigns a new object through this reference, so shared()
    // then returns the new delegate, while older shared_ptrs keep the old one alive.
    static std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
    return delegate;
}
}  // namespace

AppDelegate& AppDelegate::shared() { return *instance(); }

std::shared_ptr<AppDelegate> AppDelegate::sharedPtr() { return instance(); }

bool AppDelegate::didFinishLaunching() {
    // 1-2. The window, white, with the splash as its root.
    if (!m_window) m_window = std::make_shared<platform::ui::Window>(platform::ui::Screen::bounds());
    m_window->setBackgroundColor(platform::ui::Color::white());
    m_window->setRootViewController(std::make_shared<AnimateViewController>());
    m_window->makeKeyAndVisible();
    // 3. Landscape only.
    setOrientationMask(kOrientationMaskLandscape);
    // 4-6. Analytics (game scenario, no channel) and the social client's keys.
    std::string analyticsKey =
        platform::Settings::string(OutsideServices::kAnalyticsAppKeySetting, OutsideServices::kDefaultAnalyticsAppKey);
    OutsideServices::startAnalytics(analyticsKey, "", 1);
    OutsideServices::setSocialAppKey(analyticsKey);
    const auto weChat = platform::net::SocialClient::weChatAppCredentials();
    OutsideServices::setWeChatAppId(weChat.appId, weChat.appSecret, "");
    // 7. The rating prompt: this launch is one use.
    RatingPrompt::configure(RatingPrompt::Config{true, 0, 5, 1});
    RatingPrompt::userDidUseApp();
    // 8. The device identifier, and the push id that every request carries.
    loadDeviceId();
    OVHTTPClient::sharedClient().setPushIdSource(&OVPushService::pushId);
    // 9. Push: the system's answer to the registration comes back through the token handler.
    std::weak_ptr<AppDelegate> weakSelf = instance();
    platform::net::PushClient::shared().setDeviceTokenHandler(
        [weakSelf](const std::optional<std::string>& token, const std::optional<platform::Error>& error) {
            auto self = weakSelf.lock();
            if (!self) return;
            // A token means success; otherwise the error is passed on, and a missing one becomes a
            // generic "push" error with code -1, so the failure notification always carries an
            // Error.
            if (token)
                self->didRegisterForRemoteNotificationsWithDeviceToken(*token);
            else
                self->didFailToRegisterForRemoteNotificationsWithError(
                    error.value_or(platform::Error{"push", -1, "no device token"}));
        });
    OVPushService::registerApns();
    return true;
}

void AppDelegate::willEnterForeground() {
    RatingPrompt::userDidUseApp();
    // Both handlers ignore their argument: only the request is made.
    SnakeAPI::topListApiGetBestTodaySuccess([](const std::shared_ptr<RankTodayBestItem>&) {},
                                            [](const platform::Error&) {});
}

void AppDelegate::didBecomeActive() {
    // Only with a signed-in account; the reply is installed with isLogin false, a refused install
    // is only logged, and a failed request is dropped.
    if (AccountManager::currentUser()) {
        SnakeAPI::userApiGetUserInfoSuccess(
            [](const nlohmann::json& data) {
                if (!AccountManager::setUserWithDict(data, false))
                    Log::warning("app: the refreshed account was not installed");
            },
            [](const platform::Error&) {});
    }
    // The rating prompt asks only over the menu, never over a game or a form.
    if (m_window) {
        // Only when the top controller is the menu; any other screen on top skips the prompt for
        // this activation.
        auto top = m_window->topViewController();
        if (auto menu = std::dynamic_pointer_cast<StartViewController>(top)) menu->askForRatingWhenFree();
    }
}

void AppDelegate::willTerminate() {
    // A failed save is only logged; nothing retries it.
    if (!platform::Preferences::standard().synchronize())
        Log::error("app: the preferences could not be saved at quit");
}

bool AppDelegate::openURL(const std::string& url) { return OutsideServices::handleOpenURL(url); }

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken) {
    NotificationUtils::sendNotification(OVApplicationDidRegisterRemoteNotification, deviceToken);
}

void AppDelegate::didFailToRegisterForRemoteNotificationsWithError(const platform::Error& error) {
    NotificationUtils::sendNotification(OVApplicationDidFailToRegisterRemoteNotification, error);
}

void AppDelegate::didReceiveRemoteNotification(const nlohmann::json& payload) {
    OVPushService::handleRemoteNotification(payload);
}

uint64_t AppDelegate::supportedInterfaceOrientationsForWindow(const platform::ui::Window*) const {
    // The last mask set, whatever window is passed; the launch sets landscape, 8 | 16 = 24.
    return m_orientationMask;
}

void AppDelegate::loadDeviceId() {
    auto stored = platform::Keychain::get(kCoiltrekDeviceIdKey);
    // An empty stored value counts as none, so a fresh identifier replaces it.
    if (stored && !stored->empty()) {
        setDeviceId(*stored);
        return;
    }
    setDeviceId(platform::crypto::uniqueId());
    // The new identifier is in use for this launch even when storing it fails.
    if (!platform::Keychain::set(kCoiltrekDeviceIdKey, m_deviceId))
        Log::error("could not store the device identifier; a new one will be made at the next launch");
}

void AppDelegate::setDeviceId(std::string v) {
    m_deviceId = std::move(v);
    // Each set also updates the HTTP client, so the two never hold different identifiers.
    OVHTTPClient::sharedClient().setDeviceId(m_deviceId);
}

std::vector<std::string> AppDelegate::sharePlatforms() {
    // A client's pair is added only when it reports installed and supported; the last entry is
    // added unconditionally, so the list is never empty.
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
    // The next shared() gets a fresh delegate with default state: landscape mask, no window, empty
    // identifier.
    instance() = std::make_shared<AppDelegate>();
    OutsideServices::resetForTesting();
    RatingPrompt::resetForTesting();
}
