#include "services/account/AccountManager.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"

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

}  // namespace

std::shared_ptr<User> AccountManager::currentUser() {
    return current();
}

std::optional<std::string> AccountManager::currentUserId() {
    if (current()) return current()->userId();
    return storedString(SNAKE_USER_ID_KEY);
}

std::optional<std::string> AccountManager::currentUserSid() {
    if (current()) return current()->sid();
    return storedString(USER_SID_KEY);
}

bool AccountManager::setUserWithDict(const nlohmann::json& dict, bool isLogin) {
    auto user = User::userWithDict(dict);
    if (user->userId().empty()) {
        platform::Log::error(isLogin ? "login reply without a user id; the current account is kept"
                                     : "user refresh without a user id; ignored");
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
