#pragma once
// What the two direct shares (the invitation and the game's result) have in common.
#include <memory>
#include <string>

#include "platform/net/SocialClient.h"
#include "services/config/ConfigContent.h"
#include "services/config/ConfigHelper.h"

namespace share {

// The installed configuration, or an empty one before any was installed.
inline std::shared_ptr<const ConfigContent> config() {
    auto config = ConfigHelper::config();
    if (config) return config;
    static const auto empty = std::make_shared<const ConfigContent>();
    return empty;
}

// Registers the app's WeChat and QQ credentials with `link` and the Weibo ones with their
// redirect URL, as the social client wants before every post.
inline void registerCredentials(const std::string& link) {
    using platform::net::SocialClient;
    auto weChat = SocialClient::weChatAppCredentials();
    weChat.url = link;
    SocialClient::setShareWeChatCredentials(weChat);
    auto qq = SocialClient::qqAppCredentials();
    qq.url = link;
    SocialClient::setShareQQCredentials(qq);
    SocialClient::setShareSinaCredentials(SocialClient::sinaAppCredentials());
}

}  // namespace share
