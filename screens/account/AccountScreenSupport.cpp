/*
 * Shared helpers for the account screens: styling and loading avatar image views, registering the
 * WeChat and QQ share credentials, reading the configured share URL, checking nicknames, handling
 * Escape, and reading the clock. The functions are independent and keep no state of their own;
 * they read the configuration, the social client's credentials, and the views and spinners on
 * screen.
 */
#include "screens/account/AccountScreenSupport.h"

#include "platform/foundation/Clock.h"
#include "platform/net/ImageDownloaderViews.h"
#include "platform/net/SocialClient.h"
#include "platform/ui/Resources.h"
#include "screens/account/ChooseHeadView.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "services/config/ConfigHelper.h"
#include "services/util/StringUtils.h"

using namespace platform;
using namespace platform::ui;

namespace account {

// The corner radius is half the current width, so call this after the frame is final; a
// 60-point-wide square becomes a circle of radius 30.
void makeAvatarRound(const std::shared_ptr<ImageView>& view) {
    if (!view) return;
    view->setCornerRadius(view->frame().size.width / 2);
    view->setClipsToBounds(true);
    view->setBorderWidth(2.0);
    view->setBorderColor(Color::rgb(255, 87, 88));
}

void loadAvatar(const std::shared_ptr<ImageView>& view, const std::string& url, bool placeholder) {
    if (!view) return;
    // Without a placeholder the view gets nullptr in its place.
    net::setImageWithUrl(view, url, placeholder ? Resources::image("profile_head1") : nullptr);
}

void registerWeChatCredentials(const std::string& linkUrl) {
    // Copies the app's WeChat credentials, changes only the link URL, and installs the copy as the
    // share credentials.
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
    // Empty string when no configuration is available.
    return config ? config->shareUrl() : std::string();
}

std::optional<std::string> nicknameRefusal(const std::string& trimmed) {
    // A string whose length cannot be measured gets the empty refusal too. For example, 20 units
    // are accepted and 21 are refused as too long.
    auto units = StringUtils::utf16Length(trimmed);
    if (!units || *units == 0) return std::string(kNicknameEmptyText);
    if (*units > kMaxNicknameUnits) return std::string(kNicknameTooLongText);
    return std::nullopt;
}

bool handleEscape(ViewController& screen, const std::function<void()>& back) {
    // Returns early so that reading view() does not force an unloaded screen to load.
    if (!screen.isViewLoaded()) return false;
    const auto& popups = screen.view()->subviews();
    // Walks the subviews from last to first, so the topmost popup is seen first. A chooser closes,
    // an alert or spinner swallows the key, and any other view is passed over.
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        if (auto chooser = std::dynamic_pointer_cast<ChooseHeadView>(*it)) {
            chooser->dismiss(nullptr);
            return true;
        }
        if (std::dynamic_pointer_cast<ConfirmView>(*it) || std::dynamic_pointer_cast<ProgressView>(*it)) return true;
    }
    // The avatar flow lays its spinner and alerts over the window.
    if (!ProgressView::shownSpinners().empty()) return true;
    // With no back action, Escape stays unhandled and the caller can pass it on.
    if (!back) return false;
    back();
    return true;
}

int64_t nowSeconds() {
    // Integer division drops the milliseconds: 1500 ms gives 1.
    return Clock::current().wallMillis() / 1000;
}

}  // namespace account
