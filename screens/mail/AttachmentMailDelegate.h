#pragma once
#include <memory>

#include "services/mail/MailItem.h"

// Told when a mail leaves the mailbox because its attachments were claimed (or the server
// refused the claim for good).
class AttachmentMailDelegate {
public:
    virtual ~AttachmentMailDelegate() = default;
    virtual void onMailAttachGet(const std::shared_ptr<MailItem>& mail) = 0;
};
