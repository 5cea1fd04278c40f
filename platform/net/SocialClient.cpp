/*
 * Answers whether each social app counts as installed, read from a boolean setting that defaults
 * to false.
 */
#include "platform/net/SocialClient.h"

#include "platform/foundation/Settings.h"

namespace platform::net {

bool SocialClient::isWeChatInstalledAndSupported() {
    return Settings::boolean("wechat_installed", false);
}
bool SocialClient::isQQInstalledAndSupported() {
    return Settings::boolean("qq_installed", false);
}

}  // namespace platform::net
