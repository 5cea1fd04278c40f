#pragma once
// Stand-in for the social platforms' client libraries. No WeChat or QQ app exists on this
// desktop, so each answers "not installed" unless the setting wechat_installed or
// qq_installed (COILTREK_WECHAT_INSTALLED, COILTREK_QQ_INSTALLED) says yes.
namespace platform::net {

class SocialClient {
public:
    static bool isWeChatInstalledAndSupported();
    static bool isQQInstalledAndSupported();
};

}  // namespace platform::net
