/*
 * Shows a mail's popup over a host and claims its attachments. showInView adds the popup to the
 * host, fills the attachment boxes and labels, and keeps the host and delegate weakly. getAward
 * closes the popup before sending the request. The request's blocks, which hold what they need
 * strongly, then dismiss the spinner, tell the delegate and show either the result or the error.
 */
#include "screens/mail/AttachmentMailView.h"

#include "platform/foundation/Log.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/PopupSupport.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/ViewAnimationHelper.h"
#include "screens/mail/AttachmentResultView.h"
#include "services/api/SnakeAPI.h"
#include "services/mail/MailHelper.h"

using namespace platform::ui;

AttachmentMailView::AttachmentMailView() {
    // The action named getAward: in the layout runs getAward.
    registerAction("getAward:", [this](View* sender) { getAward(sender); });
}

void AttachmentMailView::awakeFromLayout() {
    if (auto container = containerView()) {
        container->setCornerRadius(4);
        container->setClipsToBounds(true);
    }
}

std::shared_ptr<AttachmentMailView> AttachmentMailView::showInView(
    const ViewPtr& host, const std::shared_ptr<MailItem>& mailItem,
    const std::weak_ptr<AttachmentMailDelegate>& delegate) {
    if (!host || !mailItem) {
        platform::Log::warning("mail: a mail popup without a view to show in or a mail");
        return nullptr;
    }
    auto popup = kit::loadPopup<AttachmentMailView>("AttachmentMailView", host.get());
    if (!popup) return nullptr;
    host->addSubview(popup);
    setupAttachmentView(*popup, *mailItem);
    popup->m_showView = host;
    popup->m_mailItem = mailItem;
    popup->m_delegate = delegate;
    if (auto label = popup->titleLabel()) label->setText(mailItem->title().value_or(""));
    if (auto label = popup->msgLabel()) label->setText(mailItem->content().value_or(""));
    ViewAnimationHelper::showViewWithAnimation(popup->containerView());
    return popup;
}

void AttachmentMailView::getAward(View*) {
    ViewPtr keep = sharedFromThis();  // removing may drop the last owner
    // Copied into locals so that the blocks capture them rather than this popup, which is removed
    // next.
    ViewPtr host = m_showView.lock();
    auto mail = m_mailItem;
    auto delegate = m_delegate.lock();
    removeFromSuperview();
    if (!mail) return;
    // A null host still yields a spinner, shown nowhere.
    auto spinner = ProgressView::showProgressInView(host);
    // The blocks hold the spinner, the delegate, the mail and the host: a claim that
    // answers after the mailbox closed still takes the mail out of the store.
    SnakeAPI::inboxApiGetRewardWithMailType(
        mail->mailType(), mail->mailId(),
        [spinner, delegate, mail, host](const nlohmann::json&) {
            spinner->dismiss();
            // On success the delegate always hears of it, and the result popup follows.
            if (delegate) delegate->onMailAttachGet(mail);
            AttachmentResultView::showInView(host, mail);
        },
        [spinner, delegate, mail, host](const platform::Error& error) {
            spinner->dismiss();
            // On failure the mail leaves only when MailHelper says the refusal removes it; the
            // error alert shows either way.
            if (MailHelper::claimFailureRemovesMail(error) && delegate) delegate->onMailAttachGet(mail);
            ConfirmView::showInView(host, error.description);
        });
}

void AttachmentMailView::touchesEnded(const TouchList&) {
    close();
}

void AttachmentMailView::close() {
    ViewPtr keep = sharedFromThis();
    removeFromSuperview();
}
