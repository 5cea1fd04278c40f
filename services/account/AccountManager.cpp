#include "services/account/AccountManager.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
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

std::optional<std::string> storedString(const char* key) {
    auto v = PrefUtils::prefForKey(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// An id or sid that every later request of the account carries; one the server could not read
// (stored by an earlier version) counts as none, so the launch logs a visitor in.
std::optional<std::string> storedToken(const char* key) {
    auto v = storedString(key);
    if (v && !v->empty() && !TokenUtils::isSendable(*v)) {
        platform::Log::warning(std::string("account: the stored ") + key + " cannot be sent; ignored");
        return std::nullopt;
    }
    return v;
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
    current() = user;
    PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, user->userId());
    PrefUtils::setPrefWithKey(USER_SID_KEY, user->sid().empty() ? nlohmann::json() : nlohmann::json(user->sid()));
    if (isLogin) NotificationUtils::sendNotification(NOTIFICATION_ACCOUNT_CHANGE_KEY);
    return true;
}

void AccountManager::resetForTesting() {
    current().reset();
}
