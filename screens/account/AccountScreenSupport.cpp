#include "screens/account/AccountScreenSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/net/ImageDownloaderViews.h"
#include "platform/net/SocialClient.h"
#include "platform/ui/Resources.h"
#include "services/config/ConfigHelper.h"
#include "services/util/StringUtils.h"

using namespace platform;
using namespace platform::ui;

namespace account {

void makeAvatarRound(const std::shared_ptr<ImageView>& view) {
    if (!view) return;
    view->setCornerRadius(view->frame().size.width / 2);
    view->setClipsToBounds(true);
    view->setBorderWidth(2.0);
    view->setBorderColor(Color::rgb(255, 87, 88));
}

void loadAvatar(const std::shared_ptr<ImageView>& view, const std::string& url, bool placeholder) {
    if (!view) return;
    net::setImageWithUrl(view, url, placeholder ? Resources::image("profile_head1") : nullptr);
}

void registerWeChatCredentials(const std::string& linkUrl) {
    auto credentials = net::SocialClient::weChatAppCredentials();
    credentials.url = linkUrl;
    net::SocialClient::setShareWeChatCredentials(credentials);
}

void registerQQCredentials(const std::string& linkUrl) {
    auto credentials = net::SocialClient::qqAppCredentials();
    credentials.url = linkUrl;
    net::SocialClient::setShareQQCredentials(credentials);
}

std::string configShareUrl() {
    auto config = ConfigHelper::config();
    return config ? config->shareUrl() : std::string();
}

std::optional<std::string> nicknameRefusal(const std::string& trimmed) {
    auto units = StringUtils::utf16Length(trimmed);
    if (!units || *units == 0) return std::string(kNicknameEmptyText);
    if (*units > kMaxNicknameUnits) return std::string(kNicknameTooLongText);
    return std::nullopt;
}

int64_t nowSeconds() {
    return Clock::current().wallMillis() / 1000;
}

}  // namespace account
