/*
 * Runs the social sign-in screen. It shows the current account's avatar and nickname and offers a
 * button for each platform app that is installed and supported. A sign-in goes through platform
 * authorisation and then a server login. For an account the server does not know, it adds a
 * carry-over question and a bind request. m_signingIn is set by authorize and requestWithSpinner
 * and cleared only by a refused authorisation, onUserLoginError or a successful install, so one
 * sign-in runs at a time. Callbacks hold the screen weakly, so closing it drops pending answers.
 */
#include "screens/account/LoginViewController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
#include "platform/net/SocialClient.h"
#include "platform/ui/LayoutConstraint.h"
#include "screens/account/AccountScreenSupport.h"
#include "screens/account/ChooseHeadView.h"
#include "screens/account/CompleteInfoViewController.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"

using namespace platform;
using namespace platform::ui;
using platform::net::SocialClient;

LoginViewController::LoginViewController() : ViewController("LoginViewController") {
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    registerAction("back:", [this](View* sender) { back(sender); });
    registerAction("qqLogin:", [this](View* sender) { qqLogin(sender); });
    registerAction("wechatLogin:", [this](View* sender) { wechatLogin(sender); });
}

std::shared_ptr<LoginViewController> LoginViewController::create() {
    return std::make_shared<LoginViewController>();
}

std::weak_ptr<LoginViewController> LoginViewController::weakSelf() {
    // Casts the controller's shared owner to this type; closures take the weak form so a pending
    // reply or tap never keeps a closed screen alive.
    return std::static_pointer_cast<LoginViewController>(sharedController());
}

void LoginViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Lays the view out first, so the outlets below have their final frames when they are styled.
    view()->layoutIfNeeded();
    account::makeAvatarRound(headImageView());
    setUserInfo();
    // The observer refreshes avatar and nickname whenever NOTIFICATION_UPDATE_USER_KEY is posted,
    // including by installAccount after a sign-in.
    setupNotification();
    if (auto button = headImageBtn()) {
        auto weak = weakSelf();
        button->addAction(TouchUpInside, [weak](Control* sender) {
            if (auto self = weak.lock()) self->headBtnPressed(sender);
        });
    }
    std::string link = account::configShareUrl();
    // Both platforms are registered with the configured share link before asking whether their
    // apps are installed and supported.
    account::registerWeChatCredentials(link);
    account::registerQQCredentials(link);
    bool wechat = SocialClient::isWeChatInstalledAndSupported();
    bool qq = SocialClient::isQQInstalledAndSupported();
    if (auto b = wechatLoginBtn(); b && !wechat) b->setHidden(true);
    if (auto b = qqLoginBtn(); b && !qq) b->setHidden(true);
    // The tip appears only when neither app is available, that is when both buttons are hidden.
    if (auto tip = tipLabel()) tip->setHidden(wechat || qq);
    // A single sign-in button sits in the middle rather than beside an empty place.
    if (wechat != qq) {
        // Example: WeChat available and QQ not sets wechatLoginBtnCenterX to 0; with both or
        // neither available the constraints stay as laid out.
        if (auto centre = constraintOutlet(wechat ? "wechatLoginBtnCenterX" : "qqLoginBtnCenterX"))
            centre->setConstant(0);
    }
}

void LoginViewController::setUserInfo() {
    auto user = AccountManager::currentUser();
    // With nobody signed in, an empty URL and an empty nickname are shown.
    account::loadAvatar(headImageView(), user ? user->headImageUrl() : std::string(), true);
    if (auto label = nickNameLabel()) label->setText(user ? user->nickName() : std::string());
}

void LoginViewController::setupNotification() {
    auto weak = weakSelf();
    m_updateUserObserver =
        NotificationCenter::defaultCenter().addObserver(NOTIFICATION_UPDATE_USER_KEY, [weak](const Notification&) {
            if (auto self = weak.lock()) self->setUserInfo();
        });
}

void LoginViewController::headBtnPressed(View*) {
    auto weak = weakSelf();
    ChooseHeadView::showInView(view(), [weak](const std::string& url) {
        // The weak capture drops the chooser's pick if the screen has closed meanwhile.
        if (auto self = weak.lock()) account::loadAvatar(self->headImageView(), url, false);
    });
}

void LoginViewController::qqLogin(View*) {
    authorize(SocialClient::kPlatformQQ);
}

void LoginViewController::wechatLogin(View*) {
    authorize(SocialClient::kPlatformWeChat);
}

void LoginViewController::authorize(const std::string& platformName) {
    // A second tap while any sign-in step runs returns here; the flag is released by a refused
    // authorisation, onUserLoginError or installAccount.
    if (m_signingIn) return;
    m_signingIn = true;
    bool qq = platformName == SocialClient::kPlatformQQ;
    std::string link = account::configShareUrl();
    // Only the chosen platform is registered again, right before its authorisation.
    if (qq)
        account::registerQQCredentials(link);
    else
        account::registerWeChatCredentials(link);
    auto weak = weakSelf();
    SocialClient::authorize(platformName, [weak, platformName, qq](const SocialClient::SignInResponse& response) {
        auto self = weak.lock();
        // A closed screen drops the answer, so no server login is sent.
        if (!self) return;
        if (response.responseCode != SocialClient::kResponseSuccess) {
            // Turned down or cancelled: the player may try again.
            self->m_signingIn = false;
            return;
        }
        // A missing platform account becomes an empty one, so the server login is still sent, with
        // empty ids and token.
        auto account = SocialClient::accountForPlatform(platformName).value_or(SocialClient::PlatformAccount{});
        // QQ logs in with the platform user id; WeChat sends the union id as the open id argument.
        if (qq)
            self->qqLoginRequestWithQQUid(account.userId, account.accessToken);
        else
            self->wechatLoginRequestWithOpenId(account.unionId, account.accessToken);
        // The token is a secret: the line names the account, never the token.
        Log::info(
            format("platform account: name %s, uid %s, token %s, icon %s, unionid %s; profile %s; response %s; "
                   "message %s",
                   account.userName.c_str(), account.userId.c_str(), account.accessToken.empty() ? "-" : "***",
                   account.iconUrl.c_str(), account.unionId.c_str(), response.userProfile.c_str(),
                   response.platformResponse.c_str(), response.message.c_str()));
    });
}

void LoginViewController::requestWithSpinner(const Send& send,
                                             void (LoginViewController::*onSuccess)(const nlohmann::json&)) {
    // Sets the flag again because the bind request starts from the confirm view's callback, after
    // the first login reply.
    m_signingIn = true;
    auto spinner = ProgressView::showProgressInView(view());
    // The spinner is held weakly; one already gone is simply skipped.
    std::weak_ptr<ProgressView> weakSpinner = spinner;
    auto weak = weakSelf();
    send(
        [weak, weakSpinner, onSuccess](const nlohmann::json& data) {
            // The spinner goes first, so an alert or next screen opened by the handler appears
            // over an uncovered view.
            if (auto s = weakSpinner.lock()) s->dismiss();
            // onSuccess is a member pointer called on the locked screen; with the screen gone,
            // each branch only dismisses the spinner.
            if (auto self = weak.lock()) ((*self).*onSuccess)(data);
        },
        [weak, weakSpinner](const Error& error) {
            if (auto s = weakSpinner.lock()) s->dismiss();
            if (auto self = weak.lock()) self->onUserLoginError(error);
        });
}

void LoginViewController::qqLoginRequestWithQQUid(const std::string& qqUid, const std::string& token) {
    requestWithSpinner(
        [qqUid, token](auto success, auto failure) {
            SnakeAPI::loginApiQQLoginWithQqUid(qqUid, token, std::move(success), std::move(failure));
        },
        &LoginViewController::handleLoginResult);
}

void LoginViewController::wechatLoginRequestWithOpenId(const std::string& openId, const std::string& token) {
    requestWithSpinner(
        [openId, token](auto success, auto failure) {
            SnakeAPI::loginApiWechatLoginWithOpenId(openId, token, std::move(success), std::move(failure));
        },
        &LoginViewController::handleLoginResult);
}

void LoginViewController::handleLoginResult(const nlohmann::json& data) {
    bool known = false;
    // known needs an object with a "user_info" object whose "uid" is present and not null.
    // Example: {"user_info":{"uid":7}} signs in at once; {"user_info":{}} or
    // {"user_info":{"uid":null}} goes to the question.
    if (data.is_object()) {
        auto info = data.find("user_info");
        if (info != data.end() && info->is_object()) {
            auto uid = info->find("uid");
            known = uid != info->end() && !uid->is_null();
        }
    }
    if (known) {
        onUserLoginSuccess(data);
        return;
    }
    auto weak = weakSelf();
    // Confirm passes true and deny false; either answer sends the bind request with that choice,
    // and its reply goes to onUserLoginCompleteUserInfo.
    ConfirmView::showInView(view(), "是否继承游客数据？", ConfirmViewTypeConfirmDeny, [weak](bool inherit) {
        if (auto self = weak.lock())
            self->requestWithSpinner(
                [inherit](auto success, auto failure) {
                    SnakeAPI::loginApiBindInherit(inherit, std::move(success), std::move(failure));
                },
                &LoginViewController::onUserLoginCompleteUserInfo);
    });
}

bool LoginViewController::installAccount(const nlohmann::json& data) {
    // A reply without a usable "uid" is not installed; the visitor stays and hears why.
    if (!AccountManager::setUserWithDict(data, true)) {
        onUserLoginError(Error{"com.orvane.coiltrek", 1001, "应用出错"});
        return false;
    }
    // Cleared only once the account is in; a failed install leaves the reset to onUserLoginError.
    m_signingIn = false;
    // Posting this also refreshes this screen's avatar and nickname through its own observer.
    NotificationUtils::sendNotification(NOTIFICATION_UPDATE_USER_KEY);
    return true;
}

void LoginViewController::onUserLoginSuccess(const nlohmann::json& data) {
    if (installAccount(data)) dismissViewController(true);
}

void LoginViewController::onUserLoginCompleteUserInfo(const nlohmann::json& data) {
    // A bound account goes on to the profile-completion screen, presented from this one instead of
    // closing it.
    if (installAccount(data)) presentViewController(CompleteInfoViewController::create(), true);
}

void LoginViewController::onUserLoginError(const Error& error) {
    // Releases the sign-in lock so the buttons work again, then shows the error's description.
    m_signingIn = false;
    ConfirmView::showInView(view(), format("登录失败:%s", error.description.c_str()));
}

void LoginViewController::back(View*) {
    dismissViewController(true);
}

bool LoginViewController::pressBegan(Press press) {
    // Any other press returns false and is left to the caller.
    if (press != Press::Escape) return false;
    return account::handleEscape(*this, [this] { back(nullptr); });
}
