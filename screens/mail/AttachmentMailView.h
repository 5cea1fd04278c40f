#pragma once
// The popup of a mail with attachments: its title, text and what it grants, with a button
// that claims them. A touch anywhere else closes it.
#include <memory>

#include "screens/mail/AttachmentMailDelegate.h"
#include "screens/mail/AttachmentView.h"

class AttachmentMailView : public AttachmentView {
public:
    AttachmentMailView();
    const char* className() const override { return "AttachmentMailView"; }
    void awakeFromLayout() override;

    // Opens the popup over `host` with the mail; `delegate` hears when the mail leaves.
    static std::shared_ptr<AttachmentMailView> showInView(const platform::ui::ViewPtr& host,
                                                          const std::shared_ptr<MailItem>& mailItem,
                                                          const std::weak_ptr<AttachmentMailDelegate>& delegate);

    // Closes the popup and claims the attachments: the spinner over the host while the request
    // runs, then the result, or an alert with the failure.
    void getAward(platform::ui::View* sender);
    void touchesEnded(const platform::ui::TouchList& touches) override;
    // Closes the popup without claiming (a touch outside the button, or Escape).
    void close();

    std::shared_ptr<platform::ui::Label> msgLabel() const { return outlet<platform::ui::Label>("msgLabel"); }
    const std::shared_ptr<MailItem>& mailItem() const { return m_mailItem; }
    std::shared_ptr<platform::ui::View> showView() const { return m_showView.lock(); }

private:
    std::shared_ptr<MailItem> m_mailItem;
    std::weak_ptr<platform::ui::View> m_showView;
    std::weak_ptr<AttachmentMailDelegate> m_delegate;
};
