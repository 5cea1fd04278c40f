#pragma once
// One mail of the mailbox. Type 1 is a public mail (kept locally per account by MailHelper);
// any other type is a user mail (its state is the server's).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/mail/Attachment.h"

class MailItem;
using MailList = std::vector<std::shared_ptr<MailItem>>;

inline constexpr int64_t kPublicMailType = 1;

class MailItem {
public:
    // Never null. Ids and times are read exactly (see unsignedValue); absent or unreadable
    // values give 0, or no text.
    static std::shared_ptr<MailItem> itemFromDict(const nlohmann::json& dict);
    static nlohmann::json dataDictionaryFromItem(const MailItem& item);
    // One mail per object of the array, in order, and a log line for what is skipped: elements
    // that are no objects, mails whose "mail_id" does not read as a whole number above 0, and
    // public mails whose "add_time" does not. A value that is no array gives an empty list.
    static MailList itemListFromArr(const nlohmann::json& arr);
    static nlohmann::json jsonArrFromItemList(const MailList& list);

    // The exact unsigned 64-bit value of a JSON integer, of a whole number small enough to be
    // exact in a double (up to 2^53), or of a text of decimal digits; nothing for fractions,
    // negative values, texts that are no whole number, values out of range and other types.
    static std::optional<uint64_t> unsignedValue(const nlohmann::json& v);

    // Same id and same type; nothing else counts.
    bool isEqual(const MailItem& other) const { return m_mailId == other.m_mailId && m_mailType == other.m_mailType; }
    bool isPublic() const { return m_mailType == kPublicMailType; }
    bool hasAttachments() const { return !m_attachment.empty(); }

    // The mails of the list whose read mark is not set.
    static int64_t unreadCount(const MailList& list);
    // The list without every mail equal to `mail`, order kept.
    static MailList listWithout(const MailList& list, const MailItem& mail);

    uint64_t mailId() const { return m_mailId; }
    void setMailId(uint64_t v) { m_mailId = v; }
    int64_t mailType() const { return m_mailType; }
    void setMailType(int64_t v) { m_mailType = v; }
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> v) { m_title = std::move(v); }
    const std::optional<std::string>& content() const { return m_content; }
    void setContent(std::optional<std::string> v) { m_content = std::move(v); }
    // Milliseconds since 1970-01-01 00:00 UTC.
    uint64_t time() const { return m_time; }
    void setTime(uint64_t v) { m_time = v; }
    const AttachmentList& attachment() const { return m_attachment; }
    void setAttachment(AttachmentList v) { m_attachment = std::move(v); }
    bool haveRead() const { return m_haveRead; }
    void setHaveRead(bool v) { m_haveRead = v; }

private:
    uint64_t m_mailId = 0;
    int64_t m_mailType = 0;
    std::optional<std::string> m_title;
    std::optional<std::string> m_content;
    uint64_t m_time = 0;
    AttachmentList m_attachment;
    bool m_haveRead = false;
};
