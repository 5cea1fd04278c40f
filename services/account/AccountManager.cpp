#include "services/account/AccountManager.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"
#include "services/util/TokenUtils.h"

namespace {

std::shared_ptr<User>& current() {
    static std::shared_ptr<User> user;
    return user;
}

// The text of a stored id or sid: a string as it is, a whole number as its decimal text (the
// form the server sends the id in; a file written by hand or by another program may hold the
// number). Anything else holds no id.
std::optional<std::string> storedTokenText(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return v.dump();
    return std::nullopt;
}

// An id or sid that every later request of the account carries; one the server could not read
// (stored by an earlier version) counts as none, so the launch logs a visitor in.
std::optional<std::string> storedToken(const char* key) {
    auto stored = PrefUtils::prefForKey(key);
    if (!stored) return std::nullopt;
    auto v = storedTokenText(*stored);
    if (!v) {
        platform::Log::warning(std::string("account: the stored ") + key + " is not text or a whole number; ignored");
        return std::nullopt;
    }
    if (!v->empty() && !TokenUtils::isSendable(*v)) {
        platform::Log::warning(std::string("account: the stored ") + key + " cannot be sent; ignored");
        return std::nullopt;
    }
    return v;
}

// Whether this process writes the installed account's id and sid: decided at its first install
// (keepStoredAccountBefore), empty until then.
std::optional<bool>& storesAccount() {
    static std::optional<bool> stores;
    return stores;
}

// Before the first install of a process writes over a stored account other than the one
// installed (one this launch could not use: an id or sid it could not read, a session the server
// refused), the preferences are kept aside, so that the account can still be found: copied, once
// for the same values, or the file itself moved when a copy would be over its limit. False when
// they could not be kept: the stored account is then left in place for the rest of the process.
bool keepStoredAccountBefore(const User& user) {
    auto storedId = PrefUtils::prefForKey(SNAKE_USER_ID_KEY);
    if (!storedId || storedId->is_null()) return true;
    if (storedTokenText(*storedId) == user.userId()) return true;
    auto copy = platform::Preferences::standard().keepCopy("replaced-account");
    if (!copy) {
        platform::Log::error(
            "account: the stored account could not be copied aside; it is kept in place, and the new "
            "account is not stored while the game runs");
        return false;
    }
    platform::Log::warning(
        "account: the stored account is replaced by another; the preferences that held it are kept "
        "at " +
        copy->string());
    return true;
}

}  // namespace

std::shared_ptr<User> AccountManager::currentUser() {
    return current();
}

std::optional<std::string> AccountManager::currentUserId() {
    if (current()) return current()->userId();
    return storedToken(SNAKE_USER_ID_KEY);
}

std::optional<std::string> AccountManager::currentUserSid() {
    if (current()) return current()->sid();
    return storedToken(USER_SID_KEY);
}

bool AccountManager::setUserWithDict(const nlohmann::json& dict, bool isLogin) {
    auto user = User::userWithDict(dict);
    if (user->userId().empty()) {
        platform::Log::error(isLogin ? "login reply without a user id; the current account is kept"
                                     : "user refresh without a user id; ignored");
        return false;
    }
    // Both go back with every request of the account: one the server cannot read would make
    // each of them fail, this launch and the next. An empty sid is no session, as before.
    if (!TokenUtils::isSendable(user->userId()) || (!user->sid().empty() && !TokenUtils::isSendable(user->sid()))) {
        platform::Log::error(isLogin ? "login reply with a user id or sid that cannot be sent back; the current "
                                       "account is kept"
                                     : "user refresh with a user id or sid that cannot be sent back; ignored");
        return false;
    }
    if (!isLogin) {
        auto currentId = currentUserId();
        if (!currentId || currentId->empty() || *currentId != user->userId()) return false;
    }
    if (!storesAccount()) storesAccount() = keepStoredAccountBefore(*user);
    current() = user;
    if (*storesAccount()) {
        PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, user->userId());
        PrefUtils::setPrefWithKey(USER_SID_KEY, user->sid().empty() ? nlohmann::json() : nlohmann::json(user->sid()));
    }
    if (isLogin) NotificationUtils::sendNotification(NOTIFICATION_ACCOUNT_CHANGE_KEY);
    return true;
}

void AccountManager::resetForTesting() {
    current().reset();
    storesAccount().reset();
}
