#pragma once
// The mailbox: the account's public and user mails together, newest first. A row opens the
// mail (a message is read by opening it; a mail with attachments offers its claim); the
// screen claims every mail at once and deletes the read ones. Every change of the list posts
// NOTIFICATION_UPDATE_UNREAD_MAIL_COUNT with the unread count (int64_t).
#include <memory>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "screens/mail/AttachmentMailDelegate.h"
#include "services/mail/MailItem.h"

class MailViewController : public platform::ui::ViewController,
                           public platform::ui::TableViewDataSource,
                           public platform::ui::TableViewDelegate,
                           public AttachmentMailDelegate {
public:
    // Made fresh for each opening; presented with a cross-dissolve.
    MailViewController();

    static constexpr double kRowHeight = 70;

    void viewDidLoad() override;
    // Fetches the list once; the indicator shows meanwhile.
    void loadMail();

    int64_t numberOfRows(platform::ui::TableView& table) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table, int64_t row) override;
    double heightForRow(platform::ui::TableView& table, int64_t row) override;
    void didSelectRow(platform::ui::TableView& table, int64_t row) override;

    // A message was opened: a user mail leaves the list, a public one is marked read; the
    // server hears of it by the rules of each kind.
    void onMailRead(const std::shared_ptr<MailItem>& mail);
    void onMailAttachGet(const std::shared_ptr<MailItem>& mail) override;

    void getAll(platform::ui::View* sender);
    void deleteAll(platform::ui::View* sender);
    void updateUnreadAndSendNotification();
    void back(platform::ui::View* sender);
    // Escape closes the top popup of the mailbox (a result goes on to the next; an alert answers
    // Escape itself), or the mailbox itself when none is open; nothing while a claim's spinner
    // shows.
    bool pressBegan(platform::ui::Press press) override;

    std::shared_ptr<platform::ui::TableView> tableView() const { return outlet<platform::ui::TableView>("tableView"); }
    std::shared_ptr<platform::ui::ActivityIndicator> indicator() const {
        return outlet<platform::ui::ActivityIndicator>("indicator");
    }
    std::shared_ptr<platform::ui::Label> emptyLabel() const { return outlet<platform::ui::Label>("emptyLabel"); }
    std::shared_ptr<platform::ui::Button> getAllBtn() const { return outlet<platform::ui::Button>("getAllBtn"); }
    std::shared_ptr<platform::ui::Button> deleteAllBtn() const { return outlet<platform::ui::Button>("deleteAllBtn"); }
    const MailList& mailList() const { return m_mailList; }

private:
    std::shared_ptr<MailViewController> sharedSelf() {
        return std::static_pointer_cast<MailViewController>(sharedController());
    }
    // Reloads the rows; an emptied list shows the empty text at once.
    void reloadTable();
    void showEmpty();

    MailList m_mailList;
};
