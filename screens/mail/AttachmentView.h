#pragma once
// The base of the popups that show a mail's attachments: one box per kind (coin, diamond,
// skin), each placed by the constant of its horizontal-centre constraint.
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "screens/kit/PopupView.h"
#include "services/mail/MailItem.h"

class AttachmentView : public PopupView {
public:
    const char* className() const override { return "AttachmentView"; }
    // Fills the boxes of `view` from the mail's attachments and places the visible ones:
    // one in the middle, two at -55 and 55, three at -88, 0 and 88, always coin, diamond, skin.
    static void setupAttachmentView(AttachmentView& view, const MailItem& mail);

    std::shared_ptr<platform::ui::View> coinView() const { return outletView("coinView"); }
    std::shared_ptr<platform::ui::LayoutConstraint> coinViewXConstraint() const {
        return constraintOutlet("coinViewXConstraint");
    }
    std::shared_ptr<platform::ui::Label> coinLabel() const { return outlet<platform::ui::Label>("coinLabel"); }
    std::shared_ptr<platform::ui::View> diamondView() const { return outletView("diamondView"); }
    std::shared_ptr<platform::ui::LayoutConstraint> diamondViewXConstraint() const {
        return constraintOutlet("diamondViewXConstraint");
    }
    std::shared_ptr<platform::ui::Label> diamondLabel() const { return outlet<platform::ui::Label>("diamondLabel"); }
    std::shared_ptr<platform::ui::View> skinView() const { return outletView("skinView"); }
    std::shared_ptr<platform::ui::LayoutConstraint> skinViewXConstraint() const {
        return constraintOutlet("skinViewXConstraint");
    }
    std::shared_ptr<platform::ui::ImageView> skinImageView() const {
        return outlet<platform::ui::ImageView>("skinImageView");
    }
    std::shared_ptr<platform::ui::Label> skinNameLabel() const { return outlet<platform::ui::Label>("skinNameLabel"); }

    std::shared_ptr<platform::ui::View> containerView() const { return outletView("containerView"); }
    std::shared_ptr<platform::ui::Label> titleLabel() const { return outlet<platform::ui::Label>("titleLabel"); }
};
