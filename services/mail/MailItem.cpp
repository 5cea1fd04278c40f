#include "services/mail/MailItem.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"

using namespace platform::jsonutil;

std::optional<uint64_t> MailItem::unsignedValue(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    if (v.is_number_integer()) {
        auto i = v.get<int64_t>();
        if (i < 0) return std::nullopt;
        return static_cast<uint64_t>(i);
    }
    if (v.is_number_float()) {
        // Only whole values that a double holds exactly; anything larger has already been rounded.
        double d = v.get<double>();
        constexpr double kExactLimit = 9007199254740992.0;  // 2^53
        if (!std::isfinite(d) || d < 0 || d > kExactLimit || std::trunc(d) != d) return std::nullopt;
        return static_cast<uint64_t>(d);
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s.empty() || s.size() > 20) return std::nullopt;
        uint64_t value = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return std::nullopt;
            uint64_t digit = static_cast<uint64_t>(c - '0');
            if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
            value = value * 10 + digit;
        }
        return value;
    }
    return std::nullopt;
}

std::shared_ptr<MailItem> MailItem::itemFromDict(const nlohmann::json& dict) {
    auto item = std::make_shared<MailItem>();
    item->m_mailId = unsignedValue(member(dict, "mail_id")).value_or(0);
    item->m_mailType = integerAt(dict, "mail_type");
    item->m_title = stringAt(dict, "title");
    item->m_content = stringAt(dict, "content");
    item->m_time = unsignedValue(member(dict, "add_time")).value_or(0);
    item->m_attachment = Attachment::itemListFromArr(member(dict, "attachment"));
    item->m_haveRead = isOne(member(dict, "have_read"));
    return item;
}

nlohmann::json MailItem::dataDictionaryFromItem(const MailItem& item) {
    nlohmann::json dict{{"mail_id", item.m_mailId},
                        {"mail_type", item.m_mailType},
                        {"add_time", item.m_time},
                        {"attachment", Attachment::jsonArrFromItemList(item.m_attachment)},
                        {"have_read", item.m_haveRead ? 1 : 0}};
    if (item.m_title) dict["title"] = *item.m_title;
    if (item.m_content) dict["content"] = *item.m_content;
    return dict;
}

MailList MailItem::itemListFromArr(const nlohmann::json& arr) {
    MailList list;
    if (!arr.is_array()) return list;
    size_t notObjects = 0, badIds = 0, badTimes = 0;
    for (const auto& entry : arr) {
        if (!entry.is_object()) {
            ++notObjects;
            continue;
        }
        // Mails are told apart by their id alone: one that does not read would become 0 and equal to
        // every other such mail, so that reading or claiming one would take them all away. 0 itself
        // is no server's id, only what such a mail was stored with before. A public mail also needs
        // a time above 0, the only thing that places it in the local store.
        if (unsignedValue(member(entry, "mail_id")).value_or(0) == 0) {
            ++badIds;
            continue;
        }
        if (integerAt(entry, "mail_type") == kPublicMailType &&
            unsignedValue(member(entry, "add_time")).value_or(0) == 0) {
            ++badTimes;
            continue;
        }
        list.push_back(itemFromDict(entry));
    }
    // One line per list, however many entries a reply spoils.
    if (notObjects)
        platform::Log::warning(platform::format("mail: skipped %zu mail entries that are not objects", notObjects));
    if (badIds)
        platform::Log::warning(
            platform::format("mail: left out %zu mails whose \"mail_id\" is not a whole number above 0", badIds));
    if (badTimes)
        platform::Log::warning(platform::format(
            "mail: left out %zu public mails whose \"add_time\" is not a whole number above 0", badTimes));
    return list;
}

nlohmann::json MailItem::jsonArrFromItemList(const MailList& list) {
    auto arr = nlohmann::json::array();
    for (const auto& item : list)
        if (item) arr.push_back(dataDictionaryFromItem(*item));
    return arr;
}

int64_t MailItem::unreadCount(const MailList& list) {
    return std::count_if(list.begin(), list.end(), [](const auto& m) { return m && !m->haveRead(); });
}

MailList MailItem::listWithout(const MailList& list, const MailItem& mail) {
    MailList kept;
    for (const auto& m : list)
        if (m && !m->isEqual(mail)) kept.push_back(m);
    return kept;
}
