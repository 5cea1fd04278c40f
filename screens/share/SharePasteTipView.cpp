/*
 * The copy-and-open prompt. showInView loads it from its layout, stores the callback, sets the
 * message and the confirm title, adds it to the host and animates its container in. Both buttons
 * end in the same stored callback, with true for confirm and false for deny.
 */
#include "screens/share/SharePasteTipView.h"

#include "screens/kit/PopupSupport.h"
#include "screens/kit/ViewAnimationHelper.h"

using namespace platform;
using namespace platform::ui;

SharePasteTipView::SharePasteTipView() {
    registerAction("confirm:", [this](View* sender) { confirm(sender); });
    registerAction("deney:", [this](View* sender) { deney(sender); });
}

void SharePasteTipView::awakeFromLayout() {
    if (auto box = containerView()) {
        // The rounded corners only show because the container clips its content to them.
        box->setCornerRadius(6.0);
        box->setClipsToBounds(true);
    }
}

std::shared_ptr<SharePasteTipView> SharePasteTipView::showInView(const ViewPtr& host, const std::string& msg,
                                                                 const std::string& confirmTitle, Callback callback) {
    if (!host) return nullptr;
    auto popup = kit::loadPopup<SharePasteTipView>("SharePasteTipView", host.get());
    if (!popup) return nullptr;
    popup->m_confirmCallback = std::move(callback);
    if (auto label = popup->msgLabel()) label->setText(msg);
    if (auto button = popup->confirmBtn()) button->setTitle(confirmTitle, ControlState::Normal);
    host->addSubview(popup);
    ViewAnimationHelper::showViewWithAnimation(popup->containerView());
    return popup;
}

void SharePasteTipView::confirm(View*) {
    removeThenCall(*this, m_confirmCallback, true);
}

void SharePasteTipView::deney(View*) {
    removeThenCall(*this, m_confirmCallback, false);
}

bool SharePasteTipView::answerKey(Key key) {
    if (key != Key::Escape && key != Key::Return) return false;
    // Keys press the buttons through their own actions, so a key and a tap take one path. The key
    // counts as handled even when that button is missing.
    if (auto button = key == Key::Escape ? denyBtn() : confirmBtn()) button->sendActions(TouchUpInside);
    return true;
}
