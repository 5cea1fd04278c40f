/*
 * Shows a mail's title and text in a popup that is added over the host and animated in. Its button
 * or a touch on it closes it by removing it from its superview.
 */
#include "screens/mail/MessageMailView.h"

#include "platform/foundation/Log.h"
#include "screens/kit/PopupSupport.h"
#include "screens/kit/ViewAnimationHelper.h"

using namespace platform::ui;

MessageMailView::MessageMailView() {
    registerAction("back:", [this](View* sender) { back(sender); });
}

void MessageMailView::awakeFromLayout() {
    if (auto container = containerView()) {
        container->setCornerRadius(4);
        container->setClipsToBounds(true);
    }
}

std::shared_ptr<MessageMailView> MessageMailView::showInView(const ViewPtr& host, const MailItem& mailItem) {
    // A null host logs a warning and returns null, as does a failed layout load, so callers must
    // check the result.
    if (!host) {
        platform::Log::warning("mail: a mail popup without a view to show in");
        return nullptr;
    }
    auto popup = kit::loadPopup<MessageMailView>("MessageMailView", host.get());
    if (!popup) return nullptr;
    // A missing title or content shows as empty text.
    if (auto label = popup->titleLabel()) label->setText(mailItem.title().value_or(""));
    if (auto label = popup->msgLabel()) label->setText(mailItem.content().value_or(""));
    host->addSubview(popup);
    ViewAnimationHelper::showViewWithAnimation(popup->containerView());
    return popup;
}

void MessageMailView::back(View*) {
    // The strong reference keeps the popup alive until removeFromSuperview returns, even if the
    // superview held the last one.
    ViewPtr keep = sharedFromThis();
    removeFromSuperview();
}

void MessageMailView::touchesEnded(const TouchList&) {
    // A touch ending anywhere on the popup closes it, just as the button does.
    ViewPtr keep = sharedFromThis();
    removeFromSuperview();
}
