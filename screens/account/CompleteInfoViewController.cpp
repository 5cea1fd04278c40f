/*
 * A form screen, loaded from its layout, for setting a nickname and optionally an avatar.
 * viewDidLoad wires the return key, shows and rounds the current avatar, and creates the avatar
 * handler with the screen as delegate; uploads land in avatarUpdated and are kept until the form
 * is sent. complete() checks the nickname and sends only the fields that changed. On success it
 * applies them to the account they were sent for, sends notifications, and dismisses back to the
 * menu screen found by walking up the presenting chain.
 */
#include "screens/account/CompleteInfoViewController.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
#include "screens/account/AccountScreenSupport.h"
#include "screens/kit/ConfirmView.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"
#include "services/util/StringUtils.h"

using namespace platform;
using namespace platform::ui;

CompleteInfoViewController::CompleteInfoViewController()
    : OVAutoSpringTextViewController("CompleteInfoViewController") {
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    // Connects the layout's "complete:" action to complete().
    registerAction("complete:", [this](View* sender) { complete(sender); });
}

std::shared_ptr<CompleteInfoViewController> CompleteInfoViewController::create() {
    return std::make_shared<CompleteInfoViewController>();
}

void CompleteInfoViewController::viewDidLoad() {
    OVAutoSpringTextViewController::viewDidLoad();
    // Layout runs before makeAvatarRound reads the view's width.
    view()->layoutIfNeeded();
    std::weak_ptr<CompleteInfoViewController> weak =
        std::static_pointer_cast<CompleteInfoViewController>(sharedController());
    if (auto field = nickNameField()) {
        field->shouldReturn = [weak](TextField& f) {
            auto self = weak.lock();
            // Returns false once the screen is gone.
            return self ? self->textFieldShouldReturn(f) : false;
        };
    }
    auto user = AccountManager::currentUser();
    account::loadAvatar(headImageView(), user ? user->headImageUrl() : std::string(), false);
    account::makeAvatarRound(headImageView());
    if (auto tip = tipLabel()) tip->setHidden(true);
    auto self = std::static_pointer_cast<CompleteInfoViewController>(sharedController());
    // The aliasing constructor shares the screen's ownership but points at its delegate base.
    m_avatarHandler = OVUpdateAvatarHandler::initWithDelegate(
        std::shared_ptr<OVUpdateAvatarHandlerDelegate>(self, static_cast<OVUpdateAvatarHandlerDelegate*>(this)));
}

bool CompleteInfoViewController::textFieldShouldReturn(TextField& textField) {
    // Returns what resignFirstResponder returns.
    return textField.resignFirstResponder();
}

std::shared_ptr<Button> CompleteInfoViewController::buttonToTriggerAction() {
    return headImageBtn();
}

void CompleteInfoViewController::avatarUpdated(const graphics::ImagePtr&, const std::string& url) {
    // The new URL is shown at once but sent only by complete().
    m_newHeadImageUrl = url;
    account::loadAvatar(headImageView(), url, false);
}

void CompleteInfoViewController::complete(View*) {
    auto field = nickNameField();
    // A missing field reads as "", which is refused as empty.
    std::string nickname = StringUtils::trimSpacesAndTabs(field ? field->text() : std::string());
    if (auto refusal = account::nicknameRefusal(nickname)) {
        ConfirmView::showInView(view(), *refusal);
        return;
    }
    auto user = AccountManager::currentUser();
    nlohmann::json changes = nlohmann::json::object();
    // With no user the nickname is always sent. Example: the user is "Ann" and the field holds "
    // Ann\t"; it trims to "Ann", so the nickname is left out.
    bool sendsNickname = !user || nickname != user->nickName();
    if (sendsNickname) changes["nickname"] = nickname;
    if (m_newHeadImageUrl) changes["headimgurl"] = *m_newHeadImageUrl;
    // Nothing changed, so no request is made and the screen goes straight back to the menu.
    if (changes.empty()) {
        dismissToViewController(kMenuClassName);
        return;
    }
    if (m_sending) return;  // the first tap's request is still out
    m_sending = true;
    std::weak_ptr<CompleteInfoViewController> weak =
        std::static_pointer_cast<CompleteInfoViewController>(sharedController());
    // The account id is empty when no user is signed in.
    std::string accountId = user ? user->userId() : std::string();
    // The avatar URL is copied now, so an upload during the request does not change what gets
    // applied.
    std::optional<std::string> avatar = m_newHeadImageUrl;
    SnakeAPI::userApiUpdateUserInfoWithDict(
        changes,
        [weak, accountId, nickname, sendsNickname, avatar](const nlohmann::json&) {
            // The change belongs to the account it was sent for.
            auto current = AccountManager::currentUser();
            if (current && current->userId() == accountId) {
                if (sendsNickname) {
                    current->setNickName(nickname);
                    // The rename time is stored in whole seconds for that account.
                    PrefUtils::setPrefWithKey(NEW_CHANGE_NAME_TIME_KEY, account::nowSeconds(), accountId);
                }
                if (avatar) current->setHeadImageUrl(*avatar);
            }
            // Both notifications go out whether or not the account still matched.
            NotificationUtils::sendNotification(NOTIFICATION_UPDATE_USER_KEY);
            if (auto self = weak.lock()) {
                self->m_sending = false;
                self->dismissToViewController(kMenuClassName);
            }
            NotificationUtils::sendNotification(NOTIFICATION_RELOAD_USER_AND_ALERT_COIN_CHANGE_KEY);
        },
        [weak](const Error& error) {
            // Clearing the flag lets the player tap again after the error.
            if (auto self = weak.lock()) {
                self->m_sending = false;
                ConfirmView::showInView(self->view(), error.description);
            }
        });
}

bool CompleteInfoViewController::isKindOf(const ViewController& controller, const std::string& className) {
    // Compares the screen's layout name with the class name.
    return controller.layoutName() == className;
}

void CompleteInfoViewController::dismissToViewController(const std::string& className) {
    // The first match is asked to dismiss what it presents, which closes this screen along with
    // the rest. When nothing matches, the screen stays open.
    for (auto screen = presentingViewController(); screen; screen = screen->presentingViewController()) {
        if (isKindOf(*screen, className)) {
            screen->dismissViewController(true);
            return;
        }
    }
}

bool CompleteInfoViewController::pressBegan(Press press) {
    if (press != Press::Escape) return false;
    // With no back action, Escape only closes or respects popups and spinners; otherwise it
    // returns false.
    return account::handleEscape(*this, nullptr);
}
