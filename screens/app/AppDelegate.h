#pragma once
// The application's delegate: the launch sequence, the life-cycle refreshes, the push
// registration events, and the state it keeps for the rest of the app (the window, the
// orientations allowed now, the device identifier).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Error.h"
#include "platform/ui/Application.h"

namespace platform::ui {
class Window;
}

// Interface orientation bits.
inline constexpr uint64_t kOrientationPortrait = 1 << 1;
inline constexpr uint64_t kOrientationPortraitUpsideDown = 1 << 2;
inline constexpr uint64_t kOrientationLandscapeLeft = 1 << 4;
inline constexpr uint64_t kOrientationLandscapeRight = 1 << 3;
inline constexpr uint64_t kOrientationMaskLandscape = kOrientationLandscapeLeft | kOrientationLandscapeRight;  // 24

inline constexpr const char* kCoiltrekDeviceIdKey = "kCoiltrekDeviceIdKey";

class AppDelegate : public platform::ui::ApplicationDelegate {
public:
    static AppDelegate& shared();
    static std::shared_ptr<AppDelegate> sharedPtr();

    // --- life cycle (platform::ui::Application calls these) ---
    // The launch order: window with the splash as root, orientations, outside services,
    // device identifier, push registration. Always true.
    bool didFinishLaunching() override;
    // Today's best, fetched again each time the app comes back.
    void willEnterForeground() override;
    // The current account, refreshed each time the app becomes active.
    void didBecomeActive() override;
    // Makes every preference durable before the process ends.
    void willTerminate() override;
    // Hands a link the app was opened with to the social client.
    bool openURL(const std::string& url) override;

    // --- push events, from the push client's device-token handler ---
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken);
    void didFailToRegisterForRemoteNotificationsWithError(const platform::Error& error);
    void didReceiveRemoteNotification(const nlohmann::json& payload);

    // The window the launch uses: the desktop host's, handed over before the launch. Without
    // one (headless tests) the launch makes its own of the screen's size.
    void setWindow(std::shared_ptr<platform::ui::Window> window) { m_window = std::move(window); }
    std::shared_ptr<platform::ui::Window> window() const { return m_window; }
    uint64_t supportedInterfaceOrientationsForWindow(const platform::ui::Window* window) const;

    // Reads the device identifier from the keychain, or makes and stores a new one when
    // there is none (or only an empty one).
    void loadDeviceId();

    // The share platforms that can be offered now, in display order.
    static std::vector<std::string> sharePlatforms();

    uint64_t orientationMask() const { return m_orientationMask; }
    void setOrientationMask(uint64_t v) { m_orientationMask = v; }
    const std::string& deviceId() const { return m_deviceId; }
    // Also hands the identifier to the HTTP client, which sends it with every request.
    void setDeviceId(std::string v);

    static void resetForTesting();

private:
    std::shared_ptr<platform::ui::Window> m_window;
    uint64_t m_orientationMask = kOrientationMaskLandscape;
    std::string m_deviceId;
};
