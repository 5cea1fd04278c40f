/*
 * Shows the settings panel. showInView loads it from the AboutView layout and sets each switch
 * image from the current audio and hand settings. It sets the status text and the account button's
 * title from the current user's login type, then centers the panel and animates it in. Each switch
 * flips AudioHelper or the USE_LEFT_HAND pref and redraws its own images. The account button acts
 * by its title: the login title closes the panel and posts NOTIFICATION_GOTO_LOGIN, and any other
 * title sends one logout guarded by m_loggingOut.
 */
#include "screens/menu/AboutView.h"

#include <nlohmann/json.hpp>

#include "game/scene/AudioHelper.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Resources.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/PopupSupport.h"
#include "screens/kit/ViewAnimationHelper.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"

using namespace platform;
using namespace platform::ui;

namespace {

ImagePtr switchImage(bool on) {
    // Every switch uses the same pair of images, chosen only by its on state.
    return Resources::image(on ? "setting_btn_select" : "setting_btn_normal");
}

void wire(const std::shared_ptr<Button>& button, std::function<void(View*)> action) {
    // Buttons are wired in code on TouchUpInside, and a missing outlet is skipped.
    if (button) button->addAction(TouchUpInside, [action = std::move(action)](Control* sender) { action(sender); });
}

}  // namespace

AboutView::AboutView() {
    registerAction("back:", [this](View* sender) { back(sender); });
}

void AboutView::awakeFromLayout() {
    wire(backgroundBtn(), [this](View* sender) { backgroundClicked(sender); });
    wire(gameaudioBtn(), [this](View* sender) { gameaudioClicked(sender); });
    wire(showLeftBtn(), [this](View* sender) { useLeft(sender); });
    wire(showRightBtn(), [this](View* sender) { useRight(sender); });
    wire(logoutBtn(), [this](View* sender) { loginOrLogout(sender); });
}

void AboutView::centerContent() {
    // The panel centers on its own frame, so the call is repeated whenever the host's bounds
    // change.
    if (auto box = contentView()) box->setCenter({frame().size.width / 2, frame().size.height / 2});
}

void AboutView::hostBoundsChanged(const View&) {
    centerContent();
}

void AboutView::showInView(const ViewPtr& host) {
    if (!host) return;
    auto panel = kit::loadPopup<AboutView>("AboutView", host.get());
    if (!panel) return;
    if (auto b = panel->backgroundBtn()) b->setImage(switchImage(AudioHelper::backgroundAudioEnabled()));
    if (auto b = panel->gameaudioBtn()) b->setImage(switchImage(AudioHelper::gameAudioEnabled()));
    // If the hand pref was never set, it defaults to true (left).
    setUseHandBtnsWithAboutView(*panel, PrefUtils::booleanPrefForKey(USE_LEFT_HAND, true));

    auto user = AccountManager::currentUser();
    // With no current user, type 1 is assumed. Type 1 gets the login title and any other type the
    // logout title; every type other than 1 and 2 shares the last status text.
    int64_t loginType = user ? user->loginType() : 1;
    const char* status = loginType == 1 ? "游客状态" : loginType == 2 ? "已登录QQ" : "已登录微信";
    if (auto label = panel->loginStatusLabel()) label->setText(status);
    if (auto b = panel->logoutBtn()) b->setTitle(loginType == 1 ? kLoginTitle : kLogoutTitle);

    panel->centerContent();
    host->addSubview(panel);
    ViewAnimationHelper::showViewWithAnimation(panel->contentView());
}

void AboutView::backgroundClicked(View* sender) {
    bool wasOn = AudioHelper::backgroundAudioEnabled();
    AudioHelper::setBackgroundAudioEnabled(!wasOn);
    // The new image is drawn from !wasOn rather than read back, and only when the sender is a
    // Button.
    if (auto b = dynamic_cast<Button*>(sender)) b->setImage(switchImage(!wasOn));
}

void AboutView::gameaudioClicked(View* sender) {
    bool wasOn = AudioHelper::gameAudioEnabled();
    AudioHelper::setGameAudioEnabled(!wasOn);
    if (auto b = dynamic_cast<Button*>(sender)) b->setImage(switchImage(!wasOn));
}

void AboutView::useLeft(View*) {
    PrefUtils::setPrefWithKey(USE_LEFT_HAND, true);
    setUseHandBtnsWithAboutView(*this, true);
}

void AboutView::useRight(View*) {
    PrefUtils::setPrefWithKey(USE_LEFT_HAND, false);
    setUseHandBtnsWithAboutView(*this, false);
}

// The method is static so showInView can set a panel before it is shown; the two buttons always
// show opposite states.
void AboutView::setUseHandBtnsWithAboutView(AboutView& view, bool useLeftHand) {
    if (auto b = view.showLeftBtn()) b->setImage(switchImage(useLeftHand));
    if (auto b = view.showRightBtn()) b->setImage(switchImage(!useLeftHand));
    if (auto preview = view.showImageView())
        preview->setImage(Resources::image(useLeftHand ? "setting_show_left" : "setting_show_right"));
}

void AboutView::loginOrLogout(View* sender) {
    auto button = dynamic_cast<Button*>(sender);
    // A sender that is not a Button gives an empty title, which takes the logout path.
    std::string title = button ? button->titleForState(ControlState::Normal).value_or("") : "";
    if (title == kLoginTitle) {
        back(nullptr);
        NotificationUtils::sendNotification(NOTIFICATION_GOTO_LOGIN);
        return;
    }
    // One logout at a time: a double tap must not log out the visitor that the first one made.
    if (m_loggingOut) return;
    m_loggingOut = true;
    std::weak_ptr<AboutView> weak = std::static_pointer_cast<AboutView>(sharedFromThis());
    SnakeAPI::loginApiLogoutSuccess(
        [weak](const nlohmann::json& data) {
            // The flag is cleared before the reply is checked, so after a failed logout a further
            // press can retry.
            if (auto self = weak.lock()) self->m_loggingOut = false;
            // The account is replaced even when the panel is already gone; only the UI steps need
            // the panel.
            if (!AccountManager::setUserWithDict(data, true)) {
                // A reply without a visitor account leaves the old one signed in: say so.
                if (auto self = weak.lock())
                    ConfirmView::showInView(self->sharedFromThis(), "退出登录失败，请稍后再试");
                return;
            }
            NotificationUtils::sendNotification(NOTIFICATION_UPDATE_USER_KEY);
            if (auto self = weak.lock()) self->back(nullptr);
        },
        [weak](const Error& error) {
            auto self = weak.lock();
            if (!self) return;
            self->m_loggingOut = false;
            ConfirmView::showInView(self->sharedFromThis(), error.description);
        });
}

void AboutView::back(View*) {
    // The strong reference keeps the panel alive until removeFromSuperview returns.
    ViewPtr keep = sharedFromThis();
    removeFromSuperview();
}
