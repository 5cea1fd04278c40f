#pragma once
// The loading screen: fetches the server configuration, downloads every skin's images and
// turns them into the game's textures, refreshes the stored account or logs a new visitor in,
// and then presents the menu. It stays under the menu for the app's life and answers the
// server's 401 (another device took the account over) by switching to a new visitor.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/ViewController.h"
#include "services/config/SkinItem.h"

class LoadViewController : public platform::ui::ViewController {
public:
    LoadViewController() : ViewController("LoadViewController") {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void setupNotification();
    void startProgress();
    // The step text by the table and the bar at `progress`, animated; ignored after a failure.
    void setProgress(double progress);
    void loadConfig();
    void loadSkins();
    void loadSkinItem(const SkinItemPtr& skin, const std::shared_ptr<platform::DispatchGroup>& group);
    void loadUser();
    void loadFinish();
    void enterStart();
    // The quit-only alert; its button ends the app (status 0) once the preferences are saved.
    void showError(const platform::Error& error);
    // The answer to NOTIFICATION_RELOGIN_KEY: a new visitor account.
    void relogin();

    // The step text for a progress value.
    static std::string statusTextForProgress(double progress);

    bool errorOccured() const { return m_errorOccured; }
    int64_t downloadsStarted() const { return m_downloadsStarted; }
    int64_t downloadsFinished() const { return m_downloadsFinished; }
    bool menuPresented() const { return m_menuPresented; }
    std::shared_ptr<platform::ui::Label> statusLabel() const { return outlet<platform::ui::Label>("statusLabel"); }
    std::shared_ptr<platform::ui::ProgressBar> progressView() const {
        return outlet<platform::ui::ProgressBar>("progressView");
    }

    static constexpr const char* kNetworkErrorText = "网络无法连接，请检查网络设置";
    static constexpr const char* kReloginText = "您的帐号已在其他设备上登录，已切换到游客帐号";
    static constexpr double kFinishDelay = 0.3;
    static constexpr double kPresentDelay = 0.2;

private:
    std::weak_ptr<LoadViewController> weakSelf();
    // Installs a login or refresh reply; a refused payload is a failure of the step.
    bool installUser(const nlohmann::json& data, bool isLogin);

    bool m_errorOccured = false;
    // The configuration request is on its way (a 401 leaves it so for good).
    bool m_waitingForConfig = false;
    bool m_configAskedAgain = false;
    // The account step is waiting for its reply (only then does a re-login continue the loading).
    bool m_waitingForAccount = false;
    // loadFinish ran: the menu is on its way (or up).
    bool m_finishing = false;
    bool m_menuPresented = false;
    int64_t m_downloadsStarted = 0;
    int64_t m_downloadsFinished = 0;
    platform::ObserverToken m_reloginToken;
    std::chrono::steady_clock::time_point m_loadStart = std::chrono::steady_clock::now();
};
