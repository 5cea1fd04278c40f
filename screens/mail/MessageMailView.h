#pragma once
// The popup of a mail without attachments: its title and text. Its button or a touch on it
// closes it.
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "screens/kit/PopupView.h"
#include "services/mail/MailItem.h"

class MessageMailView : public PopupView {
public:
    MessageMailView();
    const char* className() const override { return "MessageMailView"; }
    void awakeFromLayout() override;

    static std::shared_ptr<MessageMailView> showInView(const platform::ui::ViewPtr& host, const MailItem& mailItem);

    void back(platform::ui::View* sender);
    void touchesEnded(const platform::ui::TouchList& touches) override;

    std::shared_ptr<platform::ui::View> containerView() const { return outletView("containerView"); }
    std::shared_ptr<platform::ui::Label> titleLabel() const { return outlet<platform::ui::Label>("titleLabel"); }
    std::shared_ptr<platform::ui::Label> msgLabel() const { return outlet<platform::ui::Label>("msgLabel"); }
};
