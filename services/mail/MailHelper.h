#pragma once
// The current account's local list of public mails, its two times, and a process-wide
// cached copy of the list with the merge of a server reply into them.
//
// The stored values live in the preferences per account (LocalPublicMailListKey,
// LocalPublicMailListTimeKey, ServerPublicMailListTimeKey). The cached list is the public part
// of the last merge with the changes made since; it belongs to the account that merge was made
// for, and an update made while another account is current is dropped (with a log line) until
// the next merge, so it can never overwrite that account's stored list. Main thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "services/mail/MailItem.h"

class MailHelper {
public:
    MailHelper() = delete;

    // The stored list read back; empty when nothing is stored, the text is damaged or there is
    // no current account.
    static MailList localPublicMailList();
    // Stores the list as JSON text under the current account (nothing without one).
    static void setLocalPublicMailList(const MailList& list);
    // Milliseconds; 0 when absent.
    static uint64_t localPublicMailListTime();
    static void setLocalPublicMailListTime(uint64_t millis);
    static uint64_t serverPublicMailListTime();
    static void setServerPublicMailListTime(uint64_t millis);

    // Merges a mail-list reply into the current account's store: public mails newer than the
    // stored local time are appended and stored, keeping the newest kMaxLocalPublicMails of the
    // list (in list order), the cached list becomes the public mails, and
    // the result is public and user mails together, newest first. The result shares the public
    // mail objects with the cached list.
    static MailList mailListWithPublicMailList(const MailList& publicMails, const MailList& userMails);
    // The most public mails the store keeps: the newest by time.
    static constexpr size_t kMaxLocalPublicMails = 1000;

    // Marks the cached copy of `mail` read and stores the list.
    static void onPublicMailRead(const MailItem& mail);
    // Removes `mail` from the cached list, stores the list, and raises the server time to the
    // mail's time when it is newer.
    static void onPublicMailAttachmentGet(const MailItem& mail);
    // Keeps only the unread cached mails and stores them.
    static void onDeleteAllRead();

    // Whether a failed claim takes the mail out of the mailbox and the store: only a refusal
    // by the server about that mail does. Failures of the client's own making (transport,
    // a reply that is no envelope or whose code is no number, an app failure) keep it.
    static bool claimFailureRemovesMail(const platform::Error& error);

    // The cached list (nothing before the first merge) and the account it belongs to.
    static std::optional<MailList> cachedPublicMailList();
    static std::string cachedAccount();

    static void resetForTesting();

private:
    // The cached list when it belongs to the current account; otherwise logs why `what` is
    // dropped and gives nothing.
    static MailList* cacheForUpdate(const char* what);
};
