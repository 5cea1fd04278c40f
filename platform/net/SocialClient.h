#pragma once
// Stand-in for the social platforms' client libraries. No WeChat or QQ app exists on this
// desktop, so each answers "not installed" unless the setting wechat_installed or
// qq_installed (COILTREK_WECHAT_INSTALLED, COILTREK_QQ_INSTALLED) says yes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

namespace platform::net {

class SocialClient {
public:
    static bool isWeChatInstalledAndSupported();
    static bool isQQInstalledAndSupported();

    // ======================================================================== share
    // One share to a platform. No platform can be reached from here, so a post is recorded
    // (platform, title, text, link, image size and a hash of its pixels), logged without any
    // credential, and answered on the main queue as a platform answers: 200 for one of the five
    // platforms, 400 for another name. Implemented in SocialShare.cpp.
    struct ShareCredentials {
        std::string appId;      // app id (WeChat, QQ) or app key (Weibo)
        std::string appSecret;  // app secret (WeChat, Weibo) or app key (QQ); never logged
        std::string url;        // the link (WeChat, QQ) or the redirect URL (Weibo)
    };
    struct SharePost {
        std::string platform;
        std::string title;
        std::string text;
        std::string url;    // the link registered for the platform
        std::string appId;  // the app id (Weibo: app key) registered for the platform; secrets are not kept
        int imageWidth = 0;
        int imageHeight = 0;
        uint64_t imageHash = 0;  // FNV-1a of the pixels; 0 without an image
        int weChatMessageType = 0;
        int qqMessageType = 0;
    };
    using ShareCompletion = std::function<void(int responseCode)>;

    // Message kinds: WeChat 4 = web page, 1 = image; QQ 0 = news (title, text, image, link),
    // 1 = image.
    static constexpr int kWeChatMessageWeb = 4;
    static constexpr int kWeChatMessageImage = 1;
    static constexpr int kQQMessageDefault = 0;
    static constexpr int kQQMessageImage = 1;
    static void setShareWeChatMessageType(int type);
    static void setShareQQMessageType(int type);

    static void setShareWeChatCredentials(const ShareCredentials& credentials);
    static void setShareQQCredentials(const ShareCredentials& credentials);
    static void setShareSinaCredentials(const ShareCredentials& credentials);
    // The app's own credentials, from the settings wechat_app_id / wechat_app_secret,
    // qq_app_id / qq_app_key, sina_app_key / sina_app_secret (each secret registered as a log
    // secret), and the Weibo redirect URL sina_redirect_url (path "/sina2/callback"); each
    // setting not set has the built-in value below. The launch, the sign-in and every share
    // register these same values.
    static constexpr const char* kDefaultWeChatAppId = "wx3f9a61c27b0d845e";
    static constexpr const char* kDefaultWeChatAppSecret = "8d41f0c6a2b95e7310fc4d86ab2e9517";
    static constexpr const char* kDefaultQQAppId = "1106283947";
    static constexpr const char* kDefaultQQAppKey = "Xk3pR8vQm2TzL7wa";
    static constexpr const char* kDefaultSinaAppKey = "2748391056";
    static constexpr const char* kDefaultSinaAppSecret = "61c0e9f4b27d85a3e1f6c9d0b4a7e238";
    static constexpr const char* kDefaultSinaRedirectUrl = "https://social.coiltrek.invalid/sina2/callback";
    static ShareCredentials weChatAppCredentials();
    static ShareCredentials qqAppCredentials();
    static ShareCredentials sinaAppCredentials();

    static void setShareTitle(const std::string& title);
    static void setShareSinaText(const std::string& text);

    // Posts one share of `text` and `image` (may be null) to the platform; the completion may
    // be null. Weibo takes the Weibo text when one is set.
    static void postShare(const std::string& platform, const std::string& text, const graphics::ImagePtr& image,
                          ShareCompletion completion);

    // What was posted, oldest first (tests read it).
    static std::vector<SharePost> sharePosts();
    static void resetShareForTesting();
    static uint64_t imageHash(const graphics::Image& image);
    // ==================================================================== end share

    // ======================================================================= sign-in
    // Signing in answers with the platform account configured in the settings "qq_account" and
    // "wechat_account" (COILTREK_QQ_ACCOUNT, COILTREK_WECHAT_ACCOUNT): a JSON object
    //   {"uid": "...", "union_id": "...", "access_token": "...", "user_name": "...", "icon_url": "..."}
    // of which "uid" and "access_token" are required; in settings.json the object itself or a
    // string holding it. Without one (or with one that is not usable, which is logged as a
    // warning) the platform answers as when the player turns the authorisation down. Access
    // tokens never reach a log line.
    // The credentials are the share half's (one registration per platform serves both).
    // Implemented in SocialSignIn.cpp.

    // Platform names of the sign-in.
    static constexpr const char* kPlatformQQ = "qq";
    static constexpr const char* kPlatformWeChat = "wxsession";

    // Response codes: 200 signed in; the others are the platform's refusals.
    static constexpr int64_t kResponseSuccess = 200;
    static constexpr int64_t kResponseCancelled = 5010;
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

    // Signs the player in with "qq" or "wxsession". The completion runs once, later, on the
    // main queue; a success keeps the account for accountForPlatform().
    static void authorize(const std::string& platformName, SignInCompletion completion);
    // The account kept for the platform by its last successful sign-in.
    static std::optional<PlatformAccount> accountForPlatform(const std::string& platformName);
    // How many sign-ins were asked for, per platform (tests).
    static int authorizeCount(const std::string& platformName);
    static void resetSignInForTesting();
    // ================================================================== end sign-in
};

}  // namespace platform::net
