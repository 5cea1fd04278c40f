/*
 * Fills one mailbox row from a MailItem. A read mail gets lighter text, the read envelope image
 * and a hidden unread dot, and the attachment mark follows hasAttachments. Any outlet the layout
 * lacks is skipped.
 */
#include "screens/mail/MailViewCell.h"

#include "platform/ui/LayoutLoader.h"
#include "platform/ui/Resources.h"
#include "services/mail/TimeUtil.h"

using namespace platform::ui;

namespace {
constexpr Color grey(float white) {
    return Color{white, white, white, 1};
}
}  // namespace

bool MailViewCell::registerClass() {
    // A function-local static is initialized only once, so repeated calls register the class a
    // single time.
    static const bool registered = registerLayoutClass<MailViewCell>("MailViewCell");
    return registered;
}

void MailViewCell::setWithMailItem(const MailItem& mail) {
    const bool read = mail.haveRead();
    if (auto label = title()) {
        label->setText(mail.title().value_or(""));
        label->setTextColor(read ? grey(0.6f) : grey(0.2f));
    }
    if (auto label = time()) {
        // The stored time is divided by 1000 before formatting, so 90,000 becomes 90.
        label->setText(TimeUtil::descFromTimeStamp(static_cast<int64_t>(mail.time() / 1000)));
        label->setTextColor(read ? grey(185 / 255.0f) : grey(0.6f));
    }
    if (auto view = attachmentIcon()) view->setHidden(!mail.hasAttachments());
    if (auto view = icon()) view->setImage(Resources::image(read ? "mail_item_icon_read" : "mail_item_icon"));
    if (auto view = dot()) view->setHidden(read);
    if (auto leading = titleLeading()) {
        auto d = dot();
        // The title moves to 10 only when the dot exists and is hidden (a read mail); with no dot
        // outlet it stays at 25.
        leading->setConstant(d && d->isHidden() ? 10 : 25);
    }
}
