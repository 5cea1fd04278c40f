#pragma once
// Where the game server is and how requests to it are signed. Each value is a setting
// (platform::Settings: COILTREK_BASE_URL, COILTREK_SIGNING_KEY, COILTREK_APP_VERSION);
// the defaults are the ones the bundled local game server uses.
#include <string>

namespace services {

inline constexpr const char* kDefaultBaseUrl = "http://127.0.0.1:47800/";
// 36 characters of the Base64 alphabet followed by "&", used as the HMAC-SHA1 key as written.
inline constexpr const char* kDefaultSigningKey = "Y29pbHRyZWstbG9jYWwtZ2FtZS1zZXJ2ZXIK&";
inline constexpr const char* kDefaultAppVersion = "1.0.0";

std::string serverBaseUrl();
std::string signingKey();
std::string appVersion();

}  // namespace services
