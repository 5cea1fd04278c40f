#pragma once
// Stand-ins for the outside services the app starts at launch: the analytics client and the
// social login and share client's registration. Neither exists on this desktop; each records
// what it was given and logs it, with secrets masked. Their keys are settings.
#include <string>

class OutsideServices {
public:
    // The analytics key's setting (environment COILTREK_<NAME>) and its default; the social
    // client's credentials are platform::net::SocialClient's.
    static constexpr const char* kAnalyticsAppKeySetting = "analytics_app_key";
    static constexpr const char* kDefaultAnalyticsAppKey = "5c0117e4a9d3b28f6e4d7a10";

    struct Recorded {
        std::string analyticsAppKey;
        std::string analyticsChannelId;
        int analyticsScenario = 0;
        std::string socialAppKey;
        std::string weChatAppId;
        std::string weChatAppSecret;
        std::string weChatRedirectUrl;
    };

    // Analytics: started once with the app key, no channel id, and the scenario type.
    static void startAnalytics(const std::string& appKey, const std::string& channelId, int scenario);
    // Social client: the service key, then the WeChat credentials.
    static void setSocialAppKey(const std::string& appKey);
    static void setWeChatAppId(const std::string& appId, const std::string& appSecret, const std::string& redirectUrl);
    // A link the app was opened with; the stand-in handles none.
    static bool handleOpenURL(const std::string& url);

    // A secret as it may appear in a log line: its first four characters and its length.
    static std::string masked(const std::string& secret);

    static const Recorded& recorded();
    static void resetForTesting();
};
