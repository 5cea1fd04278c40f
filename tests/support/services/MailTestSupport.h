#pragma once
// Shared by the mail tests of the services and the screens: a clean mail cache before every
// test, an installed account, and mails made from a few values.
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "services/account/AccountManager.h"
#include "services/mail/MailHelper.h"
#include "services/mail/MailItem.h"
#include "tests/support/TestEnvironment.h"

namespace mailtest {

inline const bool kMailResetRegistered = testenv::registerReset([] { MailHelper::resetForTesting(); });

// Installs an account with the "uid" (as a login would).
inline void installAccount(const std::string& uid) {
    AccountManager::setUserWithDict(nlohmann::json{{"sid", "sid-" + uid}, {"user_info", {{"uid", uid}}}}, true);
}

inline nlohmann::json coinJson(int64_t coin) {
    return {{"type", 1}, {"coin", coin}};
}
inline nlohmann::json diamondJson(int64_t diamond) {
    return {{"type", 2}, {"diamond", diamond}};
}
inline nlohmann::json skinJson(const std::string& name, const std::string& url) {
    return {{"type", 3}, {"name", name}, {"imgurl", url}};
}

inline std::shared_ptr<MailItem> mail(uint64_t id, int64_t type, uint64_t time, bool read = false,
                                      nlohmann::json attachments = nlohmann::json::array(),
                                      const std::string& title = "") {
    return MailItem::itemFromDict({{"mail_id", id},
                                   {"mail_type", type},
                                   {"title", title.empty() ? "mail " + std::to_string(id) : title},
                                   {"content", "content of " + std::to_string(id)},
                                   {"add_time", time},
                                   {"attachment", std::move(attachments)},
                                   {"have_read", read ? 1 : 0}});
}

}  // namespace mailtest
