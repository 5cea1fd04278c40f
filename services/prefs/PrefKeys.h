#pragma once
// Every preference key of the app. Global keys are used as they stand; account keys go
// through PrefUtils::accountKeyWithKey (key "_" account id).

// Global.
inline constexpr const char* SNAKE_USER_ID_KEY = "SNAKE_USER_ID_KEY";
inline constexpr const char* USER_SID_KEY = "USER_SID_KEY";
inline constexpr const char* HELP_HAVE_SEEN_KEY = "HELP_HAVE_SEEN_KEY";
inline constexpr const char* USE_LEFT_HAND = "USE_LEFT_HAND";
inline constexpr const char* BACKGROUND_AUDIO_KEY = "BACKGROUND_AUDIO_KEY";  // not durable at once
inline constexpr const char* GAME_AUDIO_KEY = "GAME_AUDIO_KEY";              // not durable at once
inline constexpr const char* BEST_ITEM_LIMIT_NAME = "BEST_ITEM_LIMIT_NAME";
inline constexpr const char* BEST_ITEM_LIMIT_SCORE = "BEST_ITEM_LIMIT_SCORE";
inline constexpr const char* BEST_ITEM_INFINITE_NAME = "BEST_ITEM_INFINITE_NAME";
inline constexpr const char* BEST_ITEM_INFINITE_SCORE = "BEST_ITEM_INFINITE_SCORE";

// Per account.
inline constexpr const char* USE_SKIN_ID_KEY = "USE_SKIN_ID_KEY";
inline constexpr const char* SHARE_CODE_KEY = "SHARE_CODE_KEY";
inline constexpr const char* NEW_CHANGE_NAME_TIME_KEY = "NEW_CHANGE_NAME_TIME_KEY";
inline constexpr const char* ALBUM_IMG_URL_KEY = "ALBUM_IMG_URL_KEY";
inline constexpr const char* LocalPublicMailListKey = "LocalPublicMailListKey";
inline constexpr const char* LocalPublicMailListTimeKey = "LocalPublicMailListTimeKey";
inline constexpr const char* ServerPublicMailListTimeKey = "ServerPublicMailListTimeKey";
