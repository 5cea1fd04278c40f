#pragma once
// The sign-in screen of a visitor: the current avatar and nickname, and a button for each
// social platform whose app is there. A known platform account is installed and the screen
// closes; a new one asks whether the visitor's data is carried over, binds the platform
// account, and goes on to the profile-completion screen.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class LoginViewController : public platform::ui::ViewController {
public:
    LoginViewController();
    // A new login screen, ready to be presented (cross-dissolve).
    static std::shared_ptr<LoginViewController> create();

    void viewDidLoad() override;
    // Escape: closes the chooser, or the screen as its back button does.
    bool pressBegan(platform::ui::Press press) override;
    void setUserInfo();
    void setupNotification();

    void headBtnPressed(platform::ui::View* sender);
    void qqLogin(platform::ui::View* sender);
    void wechatLogin(platform::ui::View* sender);
    void qqLoginRequestWithQQUid(const std::string& qqUid, const std::string& token);
    void wechatLoginRequestWithOpenId(const std::string& openId, const std::string& token);
    void handleLoginResult(const nlohmann::json& data);
    void onUserLoginSuccess(const nlohmann::json& data);
    void onUserLoginCompleteUserInfo(const nlohmann::json& data);
    void onUserLoginError(const platform::Error& error);
    void back(platform::ui::View* sender);

    // While a sign-in runs (platform authorisation, server login, inherit question, bind), a
    // second tap on a sign-in button does nothing.
    bool isSigningIn() const { return m_signingIn; }

    std::shared_ptr<platform::ui::ImageView> headImageView() const {
        return outlet<platform::ui::ImageView>("headImageView");
    }
    std::shared_ptr<platform::ui::Label> nickNameLabel() const { return outlet<platform::ui::Label>("nickNameLabel"); }
    std::shared_ptr<platform::ui::Button> headImageBtn() const { return outlet<platform::ui::Button>("headImageBtn"); }
    std::shared_ptr<platform::ui::Button> wechatLoginBtn() const {
        return outlet<platform::ui::Button>("wechatLoginBtn");
    }
    std::shared_ptr<platform::ui::Button> qqLoginBtn() const { return outlet<platform::ui::Button>("qqLoginBtn"); }
    std::shared_ptr<platform::ui::Label> tipLabel() const { return outlet<platform::ui::Label>("tipLabel"); }

private:
    void authorize(const std::string& platformName);
    // Installs a login or bind reply as the current account and announces it; false (with the
    // failure alert) when the reply holds no account.
    bool installAccount(const nlohmann::json& data);
    // Shows the spinner, sends the request, and hands its answer to `onSuccess` or to
    // onUserLoginError once the spinner is gone.
    using Send =
        std::function<void(std::function<void(const nlohmann::json&)>, std::function<void(const platform::Error&)>)>;
    void requestWithSpinner(const Send& send, void (LoginViewController::*onSuccess)(const nlohmann::json&));
    std::weak_ptr<LoginViewController> weakSelf();

    platform::ObserverToken m_updateUserObserver;
    bool m_signingIn = false;
};
