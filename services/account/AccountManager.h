#pragma once
// The current account, and its "uid" and "sid" kept across launches.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "services/account/User.h"

class AccountManager {
public:
    // The current account, or nullptr before the first install.
    static std::shared_ptr<User> currentUser();
    // The current account's id (even when empty), else the stored SNAKE_USER_ID_KEY.
    static std::optional<std::string> currentUserId();
    // The current account's sid (even when empty), else the stored USER_SID_KEY.
    static std::optional<std::string> currentUserSid();

    // Installs a user payload. A refresh (isLogin false) is dropped unless its "uid" equals
    // currentUserId(). A payload without a "uid" is never installed, so the stored account
    // survives a broken reply. A login posts NOTIFICATION_ACCOUNT_CHANGE_KEY. The first install
    // of a process that would write over another stored account (one the launch could not use)
    // copies the preferences aside first; without a copy, the stored account stays.
    // Returns whether the account was installed.
    static bool setUserWithDict(const nlohmann::json& dict, bool isLogin);

    static void resetForTesting();
};
