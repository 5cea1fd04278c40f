#pragma once
// One row of the mailbox: envelope, unread dot, title, attachment mark and date.
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableView.h"
#include "services/mail/MailItem.h"

class MailViewCell : public platform::ui::TableViewCell {
public:
    const char* className() const override { return "MailViewCell"; }

    static inline const char* kReuseIdentifier = "MailViewCell";
    // Makes layouts able to create the class (done once, before the first load).
    static bool registerClass();

    void setWithMailItem(const MailItem& mail);

    std::shared_ptr<platform::ui::ImageView> icon() const { return outlet<platform::ui::ImageView>("icon"); }
    std::shared_ptr<platform::ui::ImageView> dot() const { return outlet<platform::ui::ImageView>("dot"); }
    std::shared_ptr<platform::ui::Label> title() const { return outlet<platform::ui::Label>("title"); }
    std::shared_ptr<platform::ui::LayoutConstraint> titleLeading() const { return constraintOutlet("titleLeading"); }
    std::shared_ptr<platform::ui::ImageView> attachmentIcon() const {
        return outlet<platform::ui::ImageView>("attachmentIcon");
    }
    std::shared_ptr<platform::ui::Label> time() const { return outlet<platform::ui::Label>("time"); }
};
