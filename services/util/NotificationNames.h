#pragma once
// Every notification name of the app; the value is the name itself.

inline constexpr const char* NOTIFICATION_RELOGIN_KEY = "NOTIFICATION_RELOGIN_KEY";
inline constexpr const char* NOTIFICATION_ACCOUNT_CHANGE_KEY = "NOTIFICATION_ACCOUNT_CHANGE_KEY";
inline constexpr const char* NOTIFICATION_UPDATE_USER_KEY = "NOTIFICATION_UPDATE_USER_KEY";
inline constexpr const char* NOTIFICATION_RELOAD_USER_AND_ALERT_COIN_CHANGE_KEY =
    "NOTIFICATION_RELOAD_USER_AND_ALERT_COIN_CHANGE_KEY";
// Object: the unread count (int64_t).
inline constexpr const char* NOTIFICATION_UPDATE_UNREAD_MAIL_COUNT = "NOTIFICATION_UPDATE_UNREAD_MAIL_COUNT";
inline constexpr const char* NOTIFICATION_GOTO_LOGIN = "NOTIFICATION_GOTO_LOGIN";
// Object: nlohmann::json {"length": n, "kill": n}.
inline constexpr const char* NOTIFICATION_UPDATE_LENGTH_AND_KILL = "NOTIFICATION_UPDATE_LENGTH_AND_KILL";
// Object: nlohmann::json {"time": "mm:ss"}.
inline constexpr const char* NOTIFICATION_UPDATE_TIME = "NOTIFICATION_UPDATE_TIME";
// Object: std::vector<std::shared_ptr<TopItem>> in ranking order.
inline constexpr const char* NOTIFICATION_UPDATE_RANK = "NOTIFICATION_UPDATE_RANK";
// Object: nlohmann::json {"length": n, "kill": n}.
inline constexpr const char* NOTIFICATION_SHOW_GAME_END = "NOTIFICATION_SHOW_GAME_END";
// Object: the device token (std::string of bytes), or the registration error (platform::Error).
inline constexpr const char* OVApplicationDidRegisterRemoteNotification = "OVApplicationDidRegisterRemoteNotification";
inline constexpr const char* OVApplicationDidFailToRegisterRemoteNotification =
    "OVApplicationDidFailToRegisterRemoteNotification";
