/*
 * Runs the mailbox screen. loadMail fetches the public and user mails, merges them into m_mailList
 * and feeds the table, whose data source and delegate are this controller. Selecting a row opens a
 * popup; a plain message then goes through onMailRead, and attachment claims come back through
 * onMailAttachGet. Every list change goes through reloadTable and updateUnreadAndSendNotification,
 * so the empty state and the unread count follow the list. pressBegan routes Escape to the
 * top-most popup.
 */
#include "screens/mail/MailViewController.h"

#include <any>
#include <string>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/TipView.h"
#include "screens/mail/AttachmentMailView.h"
#include "screens/mail/AttachmentResultView.h"
#include "screens/mail/MailViewCell.h"
#include "screens/mail/MessageMailView.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/mail/MailHelper.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"

using namespace platform::ui;

namespace {

// With no signed-in user the id is empty, so two requests made while signed out compare as the
// same account.
std::string currentUid() {
    auto user = AccountManager::currentUser();
    return user ? user->userId() : "";
}

}  // namespace

MailViewController::MailViewController() : ViewController("MailViewController") {
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    registerAction("back:", [this](View* sender) { back(sender); });
    registerAction("getAll:", [this](View* sender) { getAll(sender); });
    registerAction("deleteAll:", [this](View* sender) { deleteAll(sender); });
}

void MailViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The cell class must be registered before the table's layout can create MailViewCell rows.
    MailViewCell::registerClass();
    if (auto table = tableView()) {
        table->registerLayout("MailViewCell", MailViewCell::kReuseIdentifier);
        auto self = sharedSelf();
        // Both are weak pointers, so the table does not keep the controller alive.
        table->setDataSource(std::weak_ptr<TableViewDataSource>(self));
        table->setDelegate(std::weak_ptr<TableViewDelegate>(self));
        table->setSeparatorStyle(0);
        table->setRowHeight(kRowHeight);
    }
    loadMail();
}

void MailViewController::loadMail() {
    if (auto spinner = indicator()) {
        spinner->setHidden(false);
        spinner->startAnimating();
    }
    std::weak_ptr<MailViewController> weak = sharedSelf();
    // A reply that arrives after the account changed belongs to the old account: it is dropped
    // rather than merged into the new account's store.
    std::string uid = currentUid();
    // The request passes the locally stored public-list time as its offset.
    SnakeAPI::inboxApiGetMailListWithOffset(
        MailHelper::localPublicMailListTime(),
        [weak, uid](const nlohmann::json& data) {
            auto self = weak.lock();
            if (!self) return;
            // The spinner stops even when the reply is then dropped for belonging to another
            // account.
            if (auto spinner = self->indicator()) {
                spinner->stopAnimating();
                spinner->setHidden(true);
            }
            if (uid != currentUid()) {
                platform::Log::warning("mail: a mail list of another account was dropped");
                return;
            }
            using platform::jsonutil::member;
            self->m_mailList =
                MailHelper::mailListWithPublicMailList(MailItem::itemListFromArr(member(data, "public_mail")),
                                                       MailItem::itemListFromArr(member(data, "user_mail")));
            // The buttons are enabled only when mails came back; an empty reply shows the empty
            // label and leaves them disabled.
            if (!self->m_mailList.empty()) {
                if (auto b = self->getAllBtn()) b->setEnabled(true);
                if (auto b = self->deleteAllBtn()) b->setEnabled(true);
                self->reloadTable();
            } else {
                self->showEmpty();
            }
            // This runs in both branches, so an empty mailbox posts its count too.
            self->updateUnreadAndSendNotification();
        },
        [weak](const platform::Error& error) {
            auto self = weak.lock();
            if (!self) return;
            if (auto spinner = self->indicator()) {
                spinner->stopAnimating();
                spinner->setHidden(true);
            }
            // A failure leaves the list as it was and only shows a tip; unlike the success path,
            // it does not compare accounts.
            TipView::showInView(self->view(), error.description);
        });
}

int64_t MailViewController::numberOfRows(TableView&) {
    return static_cast<int64_t>(m_mailList.size());
}

std::shared_ptr<TableViewCell> MailViewController::cellForRow(TableView& table, int64_t row) {
    auto cell = std::dynamic_pointer_cast<MailViewCell>(table.dequeueReusableCell(MailViewCell::kReuseIdentifier));
    // If the dequeued cell is not a MailViewCell, a blank cell is returned so the table still gets
    // a row.
    if (!cell) return std::make_shared<TableViewCell>();
    cell->setSelectionStyle(0);
    // An out-of-range row gets the cell unfilled, keeping whatever reuse left in it.
    if (row >= 0 && row < static_cast<int64_t>(m_mailList.size())) cell->setWithMailItem(*m_mailList[size_t(row)]);
    return cell;
}

double MailViewController::heightForRow(TableView&, int64_t) {
    return kRowHeight;
}

void MailViewController::didSelectRow(TableView&, int64_t row) {
    if (row < 0 || row >= static_cast<int64_t>(m_mailList.size())) return;
    auto mail = m_mailList[size_t(row)];
    // The attachment popup gets this controller as its delegate and reports a claim through
    // onMailAttachGet; a plain message counts as read as soon as it opens.
    if (mail->hasAttachments()) {
        AttachmentMailView::showInView(view(), mail, std::weak_ptr<AttachmentMailDelegate>(sharedSelf()));
    } else {
        MessageMailView::showInView(view(), *mail);
        onMailRead(mail);
    }
}

void MailViewController::onMailRead(const std::shared_ptr<MailItem>& mail) {
    if (!mail) return;
    // A user mail leaves the list at once, while a public mail stays and is only flagged read.
    if (!mail->isPublic())
        m_mailList = MailItem::listWithout(m_mailList, *mail);
    else
        mail->setHaveRead(true);
    reloadTable();
    updateUnreadAndSendNotification();

    auto ignore = [](const nlohmann::json&) {};
    auto ignoreError = [](const platform::Error&) {};
    // User mails are marked read on the server with both results ignored, since the list has
    // already changed locally.
    if (!mail->isPublic()) {
        SnakeAPI::inboxApiMarkReadWithMailType(mail->mailType(), mail->mailId(), ignore, ignoreError);
        return;
    }
    MailHelper::onPublicMailRead(*mail);
    const uint64_t time = mail->time();
    // A public mail is reported only when it is newer than the server time. With a stored time of
    // 100, a mail of 90 sends nothing, while a mail of 120 sends a mark and, on success, raises
    // the stored time to 120.
    if (time <= MailHelper::serverPublicMailListTime()) return;
    std::string uid = currentUid();
    SnakeAPI::inboxApiMarkReadWithMailType(
        mail->mailType(), mail->mailId(),
        [uid, time](const nlohmann::json&) {
            // Only for the account that sent it, and never lower: replies may cross.
            if (uid == currentUid() && time > MailHelper::serverPublicMailListTime())
                MailHelper::setServerPublicMailListTime(time);
        },
        ignoreError);
}

void MailViewController::onMailAttachGet(const std::shared_ptr<MailItem>& mail) {
    if (!mail) return;
    m_mailList = MailItem::listWithout(m_mailList, *mail);
    reloadTable();
    updateUnreadAndSendNotification();
    // Only public mails need MailHelper's local bookkeeping; user mails are just dropped from the
    // list.
    if (mail->isPublic()) MailHelper::onPublicMailAttachmentGet(*mail);
}

void MailViewController::getAll(View*) {
    // Oldest first: the list is newest first.
    MailList toClaim;
    // Walking from the end sends the claims oldest first.
    for (auto it = m_mailList.rbegin(); it != m_mailList.rend(); ++it)
        if ((*it)->hasAttachments()) toClaim.push_back(*it);
    if (toClaim.empty()) return;

    auto spinner = ProgressView::showProgressInView(view());
    // The group is entered once per claim and left in both callbacks, so notify waits for every
    // reply.
    auto group = platform::DispatchGroup::create();
    auto claimed = std::make_shared<MailList>();
    // Held strongly: claims that answer after the screen closed still leave the store.
    auto self = sharedSelf();
    for (const auto& mail : toClaim) {
        group->enter();
        SnakeAPI::inboxApiGetRewardWithMailType(
            mail->mailType(), mail->mailId(),
            [group, claimed, mail](const nlohmann::json&) {
                claimed->push_back(mail);
                group->leave();
            },
            [group, self, mail](const platform::Error& error) {
                // A failed claim that MailHelper treats as removing the mail takes it off the list
                // at once; it is not added to claimed, so the result view does not show it.
                if (MailHelper::claimFailureRemovesMail(error)) self->onMailAttachGet(mail);
                group->leave();
            });
    }
    group->notify([self, spinner, claimed] {
        spinner->dismiss();
        // If no claim succeeded, only the spinner is dismissed and no result view opens.
        if (claimed->empty()) return;
        // Successful claims leave the list one by one, then a single result view lists them all.
        for (const auto& mail : *claimed) self->onMailAttachGet(mail);
        AttachmentResultView::showInView(self->view(), *claimed);
    });
}

void MailViewController::deleteAll(View*) {
    if (m_mailList.empty()) return;
    MailList unread;
    for (const auto& mail : m_mailList)
        if (!mail->haveRead()) unread.push_back(mail);
    // Only unread mails stay: of three mails with one unread, one row remains.
    m_mailList = std::move(unread);
    reloadTable();
    updateUnreadAndSendNotification();
    MailHelper::onDeleteAllRead();
}

void MailViewController::updateUnreadAndSendNotification() {
    // The count travels in a std::any, so listeners must cast it back to the type unreadCount
    // returns.
    NotificationUtils::sendNotification(NOTIFICATION_UPDATE_UNREAD_MAIL_COUNT,
                                        std::any(MailItem::unreadCount(m_mailList)));
}

void MailViewController::back(View*) {
    dismissViewController(true);
}

bool MailViewController::pressBegan(Press press) {
    if (press != Press::Escape) return false;
    // Subviews are checked from the top-most one down.
    const auto& subviews = view()->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const ViewPtr& top = *it;
        if (dynamic_cast<TipView*>(top.get())) continue;  // a toast lets everything through
        // While a progress spinner is on top, Escape is swallowed and nothing closes.
        if (dynamic_cast<ProgressView*>(top.get())) return true;
        if (auto p = std::dynamic_pointer_cast<MessageMailView>(top)) {
            p->back(nullptr);
            return true;
        }
        if (auto p = std::dynamic_pointer_cast<AttachmentMailView>(top)) {
            p->close();
            return true;
        }
        if (auto p = std::dynamic_pointer_cast<AttachmentResultView>(top)) {
            p->back(nullptr);
            return true;
        }
        // Any other view on top ends the search, and the mailbox itself closes.
        break;
    }
    back(nullptr);
    return true;
}

void MailViewController::reloadTable() {
    if (auto table = tableView()) table->reloadData();
    // Reading, claiming or deleting the last mail leaves the mailbox as an empty one opens.
    if (m_mailList.empty()) showEmpty();
}

void MailViewController::showEmpty() {
    if (auto label = emptyLabel()) label->setHidden(false);
    if (auto b = getAllBtn()) b->setEnabled(false);
    if (auto b = deleteAllBtn()) b->setEnabled(false);
}
