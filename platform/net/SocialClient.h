#pragma once
// Stand-in for the social platforms' client libraries. No WeChat or QQ app exists on this
// desktop, so each answers "not installed" unless the setting wechat_installed or
// qq_installed (COILTREK_WECHAT_INSTALLED, COILTREK_QQ_INSTALLED) says yes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace platform::net {

class SocialClient {
public:
    static bool isWeChatInstalledAndSupported();
    static bool isQQInstalledAndSupported();

    // ---- Sign-in (SocialSignIn.cpp) ----------------------------------------------------
    // Signing in answers with the platform account configured in the settings "qq_account" and
    // "wechat_account" (COILTREK_QQ_ACCOUNT, COILTREK_WECHAT_ACCOUNT): a JSON object
    //   {"uid": "...", "union_id": "...", "access_token": "...", "user_name": "...", "icon_url": "..."}
    // of which "uid" and "access_token" are required. Without one the platform answers as
    // when the player turns the authorisation down. Access tokens never reach a log line.

    // Platform names of the sign-in.
    static constexpr const char* kPlatformQQ = "qq";
    static constexpr const char* kPlatformWeChat = "wxsession";

    // Response codes: 200 signed in; the others are the platform's refusals.
    static constexpr int64_t kResponseSuccess = 200;
    static constexpr int64_t kResponseCancelled = 5010;
    static constexpr int64_t kResponseFailed = 5000;
    static constexpr int64_t kResponseUnknownPlatform = 5020;

    // The account record kept for a platform after a successful sign-in.
    struct PlatformAccount {
        std::string userId;
        std::string unionId;
        std::string accessToken;
        std::string userName;
        std::string iconUrl;
    };
    struct SignInResponse {
        int64_t responseCode = kResponseCancelled;
        std::string message;
        // The platform's user profile and raw answer, as text (never holding the token).
        std::string userProfile;
        std::string platformResponse;
    };
    using SignInCompletion = std::function<void(const SignInResponse& response)>;

    // The app's credentials of each platform and the link shown in its authorisation.
    static void setWeChatAppId(const std::string& appId, const std::string& appSecret, const std::string& url);
    static void setQQAppId(const std::string& appId, const std::string& appKey, const std::string& url);
    // What was registered last (empty before any registration).
    static std::string registeredAppId(const std::string& platformName);
    static std::string registeredUrl(const std::string& platformName);

    // Signs the player in with "qq" or "wxsession". The completion runs once, later, on the
    // main queue; a success keeps the account for accountForPlatform().
    static void authorize(const std::string& platformName, SignInCompletion completion);
    // The account kept for the platform by its last successful sign-in.
    static std::optional<PlatformAccount> accountForPlatform(const std::string& platformName);
    // How many sign-ins were asked for, per platform (tests).
    static int authorizeCount(const std::string& platformName);
    static void resetSignInForTesting();
    // ---- end of sign-in ---------------------------------------------------------------
};

}  // namespace platform::net
