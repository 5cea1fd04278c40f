/*
 * Shows what a claim granted, titled kTitle, with an optional callback that runs when the popup is
 * closed. The MailList overloads chain results: each popup's callback opens the popup for the next
 * index on the same host, until the index passes the end.
 */
#include "screens/mail/AttachmentResultView.h"

#include "platform/foundation/Log.h"
#include "screens/kit/PopupSupport.h"
#include "screens/kit/ViewAnimationHelper.h"

using namespace platform::ui;

AttachmentResultView::AttachmentResultView() {
    registerAction("back:", [this](View* sender) { back(sender); });
}

std::shared_ptr<AttachmentResultView> AttachmentResultView::showInView(const ViewPtr& host,
                                                                       const std::shared_ptr<MailItem>& mailItem,
                                                                       Callback callback) {
    if (!host || !mailItem) {
        platform::Log::warning("mail: a claim result without a view to show in or a mail");
        return nullptr;
    }
    auto popup = kit::loadPopup<AttachmentResultView>("AttachmentResultView", host.get());
    if (!popup) return nullptr;
    if (auto label = popup->titleLabel()) label->setText(kTitle);
    host->addSubview(popup);
    popup->m_callback = std::move(callback);
    setupAttachmentView(*popup, *mailItem);
    ViewAnimationHelper::showViewWithAnimation(popup->containerView());
    return popup;
}

std::shared_ptr<AttachmentResultView> AttachmentResultView::showInView(const ViewPtr& host,
                                                                       const std::shared_ptr<MailItem>& mailItem) {
    return showInView(host, mailItem, nullptr);
}

void AttachmentResultView::showInView(const ViewPtr& host, const MailList& mailList) {
    showInView(host, mailList, 0);
}

void AttachmentResultView::showInView(const ViewPtr& host, const MailList& mailList, int64_t index) {
    // An index past either end stops the chain, and an empty list shows nothing.
    if (index < 0 || index >= static_cast<int64_t>(mailList.size())) return;
    // The host holds the popup that holds this callback: it keeps the host weakly.
    std::weak_ptr<View> weakHost = host;
    // The list is captured by value, so the chain keeps working after the caller's list is gone.
    showInView(host, mailList[static_cast<size_t>(index)], [weakHost, mailList, index] {
        if (auto h = weakHost.lock()) showInView(h, mailList, index + 1);
    });
}

void AttachmentResultView::back(View*) {
    ViewPtr keep = sharedFromThis();  // removing may drop the last owner
    // Moved out and cleared before running, so a second back while the callback runs finds nothing
    // to call.
    Callback once = std::move(m_callback);
    m_callback = nullptr;
    if (once) once();
    // Removal comes after the callback, so the next result is added to the host before this one
    // leaves.
    removeFromSuperview();
}
