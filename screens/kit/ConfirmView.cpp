/*
 * Shows the alert. showInView loads it from its layout, stores the callback, centres the box on
 * the host, sets titles and picks buttons by type, then adds it and animates the box in. Buttons
 * and keys both lead to close, which passes the alert, its callback and the answer to
 * removeThenCall.
 */
#include "screens/kit/ConfirmView.h"

#include "screens/kit/PopupSupport.h"
#include "screens/kit/ViewAnimationHelper.h"

using namespace platform;
using namespace platform::ui;

ConfirmView::ConfirmView() {
    // These names link the layout's button actions to confirm and deney.
    registerAction("confirm:", [this](View* sender) { confirm(sender); });
    registerAction("deney:", [this](View* sender) { deney(sender); });
}

void ConfirmView::showInView(const ViewPtr& host, const std::string& msg, int64_t type,
                             const std::optional<std::string>& confirmTitle,
                             const std::optional<std::string>& denyTitle, const std::optional<std::string>& okTitle,
                             Callback callback) {
    // With no host the message is only logged, and the callback never runs.
    if (!host) {
        Log::warning(format("kit: an alert without a view to show in: %s", msg.c_str()));
        return;
    }
    auto popup = kit::loadPopup<ConfirmView>("ConfirmView", host.get());
    if (!popup) return;
    popup->m_confirmCallback = std::move(callback);
    if (auto container = popup->containerView()) {
        container->setCornerRadius(6);
        container->setClipsToBounds(true);
    }
    popup->centerContainer(*host);
    if (auto label = popup->msgLabel()) label->setText(msg);
    if (auto b = popup->confirmBtn()) b->setTitle(confirmTitle.value_or(kDefaultConfirmTitle));
    if (auto b = popup->denyBtn()) b->setTitle(denyTitle.value_or(kDefaultDenyTitle));
    if (auto b = popup->okBtn()) b->setTitle(okTitle.value_or(kDefaultOkTitle));
    // Any other type leaves each button hidden or shown as the layout set it.
    if (type == ConfirmViewTypeConfirmDeny || type == ConfirmViewTypeOk) {
        bool two = type == ConfirmViewTypeConfirmDeny;
        if (auto b = popup->confirmBtn()) b->setHidden(!two);
        if (auto b = popup->denyBtn()) b->setHidden(!two);
        if (auto b = popup->okBtn()) b->setHidden(two);
    }
    host->addSubview(popup);
    ViewAnimationHelper::showViewWithAnimation(popup->containerView());
}

void ConfirmView::showInView(const ViewPtr& host, const std::string& msg, int64_t type, Callback callback) {
    showInView(host, msg, type, std::nullopt, std::nullopt, std::nullopt, std::move(callback));
}

void ConfirmView::showInView(const ViewPtr& host, const std::string& tip) {
    // The nullptr gives an empty Callback, so this alert reports its answer to no one.
    showInView(host, tip, ConfirmViewTypeOk, nullptr);
}

void ConfirmView::centerContainer(const View& host) {
    // Only the host's size is used, so the centre is in the host's own coordinates: a 400 by 300
    // host puts the box at (200, 150).
    if (auto container = containerView())
        container->setCenter({host.frame().size.width * 0.5, host.frame().size.height * 0.5});
}

// Runs when the host's bounds change, so the box stays centred after a resize.
void ConfirmView::hostBoundsChanged(const View& host) {
    centerContainer(host);
}

void ConfirmView::close(bool confirmed) {
    removeThenCall(*this, m_confirmCallback, confirmed);
}

void ConfirmView::confirm(View*) {
    close(true);
}

void ConfirmView::deney(View*) {
    close(false);
}

bool ConfirmView::answerKey(Key key) {
    // Other keys return false and are left to other handlers.
    if (key != Key::Escape && key != Key::Return) return false;
    const bool cancel = key == Key::Escape;
    // The first of these that shows is pressed as a tap presses it: what it does is the layout's.
    for (const auto& button : {cancel ? denyBtn() : confirmBtn(), okBtn(), cancel ? confirmBtn() : denyBtn()})
        if (button && !button->isHidden()) {
            button->sendActions(TouchUpInside);
            return true;
        }
    // No candidate button is visible, so the key is not consumed.
    return false;
}
