/*
 * Runs the share popup. showInView loads it, hides the reward labels and the link behind three
 * spinners, and asks the server for the player's share info. loaded swaps the spinners for the
 * numbers, keeps the link in m_shareUrl and stores the share code for the asking account. Until
 * m_shareUrl is set, copying and sharing only show the loading toast. Sharing opens the platform
 * sheet; the chosen platform goes either to the social client's post or, when the configuration
 * forbids opening that platform directly, through the copy-and-open prompt.
 */
#include "screens/share/ShareTipView.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/net/SocialClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Resources.h"
#include "screens/app/AppDelegate.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/PopupSupport.h"
#include "screens/kit/TipView.h"
#include "screens/kit/ViewAnimationHelper.h"
#include "screens/share/SharePasteTipView.h"
#include "screens/share/SharePlatformView.h"
#include "screens/share/ShareSupport.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/config/ConfigHelper.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/TokenUtils.h"

using namespace platform;
using namespace platform::ui;
using platform::net::SocialClient;

ShareTipView::ShareTipView() {
    registerAction("copyShareLink:", [this](View* sender) { copyShareLink(sender); });
    registerAction("share:", [this](View* sender) { share(sender); });
    registerAction("back:", [this](View* sender) { back(sender); });
}

void ShareTipView::awakeFromLayout() {
    if (auto content = contentView()) {
        content->setCornerRadius(3.0);
        content->setClipsToBounds(true);
    }
}

std::optional<std::string> ShareTipView::nameWithPlatform(const std::string& platform) {
    // The two entries of one app share a display name; that name titles the prompt's button and
    // the open-failure toast.
    if (platform == "qzone" || platform == "qq") return "QQ";
    if (platform == "wxtimeline" || platform == "wxsession") return "微信";
    if (platform == "sina") return "微博";
    return std::nullopt;
}

std::optional<std::string> ShareTipView::URLWithPlatform(const std::string& platform) {
    // Both entries of one app open the same app scheme. An unknown platform gets no URL, so
    // confirming its prompt does nothing.
    if (platform == "qzone" || platform == "qq") return "mqq://";
    if (platform == "wxtimeline" || platform == "wxsession") return "weixin://";
    if (platform == "sina") return "sinaweibo://";
    return std::nullopt;
}

std::shared_ptr<ShareTipView> ShareTipView::showInView(const ViewPtr& host,
                                                       const std::shared_ptr<ViewController>& viewController) {
    if (!host) return nullptr;
    auto popup = kit::loadPopup<ShareTipView>("ShareTipView", host.get());
    if (!popup) return nullptr;
    host->addSubview(popup);
    ViewAnimationHelper::showViewWithAnimation(popup->containerView());
    for (int i = 1; i <= 3; ++i)
        if (auto indicator = popup->indicator(i)) indicator->startAnimating();
    for (auto label : {popup->todayGetCoin(), popup->totalGetCoin(), popup->shareLink()})
        if (label) label->setHidden(true);

    popup->m_showViewController = viewController;
    // The share code belongs to the account that asked; another may be current by the reply.
    const auto user = AccountManager::currentUser();
    // An empty id stands for no signed-in user, and loaded then never stores a code.
    const std::string askingUserId = user ? user->userId() : "";
    std::weak_ptr<View> weakPopup = popup;
    SnakeAPI::shareApiGetShareInfoSuccess(
        [weakPopup, askingUserId](const nlohmann::json& data) {
            auto self = std::static_pointer_cast<ShareTipView>(weakPopup.lock());
            // A reply after the popup closed changes nothing.
            if (!self || !self->superview()) return;
            self->loaded(data, askingUserId);
        },
        [weakPopup](const Error& error) {
            auto self = std::static_pointer_cast<ShareTipView>(weakPopup.lock());
            // An error after the popup closed is dropped too. Otherwise the error is shown in an
            // alert, and the spinners keep turning because loaded never runs.
            if (!self || !self->superview()) return;
            if (auto host = self->hostView()) ConfirmView::showInView(host, error.description);
        });
    return popup;
}

void ShareTipView::loaded(const nlohmann::json& data, const std::string& askingUserId) {
    for (int i = 1; i <= 3; ++i)
        if (auto indicator = this->indicator(i)) {
            indicator->stopAnimating();
            indicator->setHidden(true);
        }
    for (auto label : {todayGetCoin(), totalGetCoin(), shareLink()})
        if (label) label->setHidden(false);
    if (auto label = todayGetCoin()) label->setText(std::to_string(jsonutil::integerAt(data, "today_reward")));
    if (auto label = totalGetCoin()) label->setText(std::to_string(jsonutil::integerAt(data, "total_reward")));
    const auto link = jsonutil::stringAt(data, "share_link");
    // A missing link shows as empty text and leaves m_shareUrl unset; an empty link string counts
    // as missing.
    if (auto label = shareLink()) label->setText(link.value_or(""));
    // Without a link there is nothing to copy or share: the popup keeps saying it is loading.
    if (link && !link->empty()) m_shareUrl = *link;

    const nlohmann::json& code = jsonutil::member(data, "share_code");
    const auto user = AccountManager::currentUser();
    // The code must be a string or a number, and the account current now must be the one that
    // asked, so a sign-out or account switch while waiting drops it. The code is stored under that
    // account's id.
    if ((code.is_string() || code.is_number()) && user && !askingUserId.empty() && user->userId() == askingUserId) {
        // The code goes back with every later share request: one the server could not read
        // again is not kept, and the link above still works.
        if (TokenUtils::isSendable(code))
            PrefUtils::setPrefWithKey(SHARE_CODE_KEY, code, askingUserId);
        else
            Log::warning("share: a share code that cannot be sent back was not stored");
    }
}

ViewPtr ShareTipView::hostView() {
    if (auto controller = m_showViewController.lock()) return controller->view();
    return superview();
}

void ShareTipView::copyShareLink(View*) {
    auto host = hostView();
    if (!m_shareUrl) {
        TipView::showInView(host, kLoadingText);
        return;
    }
    // The copied text is the configured title, one space and the link. Before any configuration is
    // installed, the title comes from an empty configuration.
    const std::string text = share::config()->shareTitle() + " " + *m_shareUrl;
    TipView::showInView(host, ui::Pasteboard::setString(text) ? kCopiedText : kCopyFailedText);
}

void ShareTipView::share(View*) {
    auto host = hostView();
    if (!m_shareUrl) {
        TipView::showInView(host, kLoadingText);
        return;
    }
    std::weak_ptr<View> weakSelf = sharedFromThis();
    // The sheet goes into the screen's view when the screen still exists. Its callback holds this
    // popup weakly, so a choice made after the popup was freed does nothing.
    SharePlatformView::showInView(host, AppDelegate::sharePlatforms(), [weakSelf](const std::string& platform) {
        auto self = std::static_pointer_cast<ShareTipView>(weakSelf.lock());
        if (!self) return;
        if (ConfigHelper::shouldPreventOpenURLWithSharePlatform(platform))
            self->showShareTipWithPlatformName(platform);
        else
            self->shareWithPlatform(platform);
    });
}

void ShareTipView::copyTextAndOfferPlatform(const ViewPtr& host, const std::string& platform, const std::string& text) {
    if (!ui::Pasteboard::setString(text)) {
        TipView::showInView(host, kCopyFailedText);
        return;
    }
    const auto name = nameWithPlatform(platform);
    const std::string confirmTitle = name ? "去" + *name + "分享" : "好的";
    const auto url = URLWithPlatform(platform);
    std::weak_ptr<View> weakHost = host;
    SharePasteTipView::showInView(host, text, confirmTitle, [url, name, weakHost](bool confirmed) {
        // A deny, or a platform without an app URL, ends here once the prompt has closed.
        if (!confirmed || !url) return;
        // The player confirmed and is waiting for the other app: a failure must be seen.
        Application::shared().openURL(*url, [name, weakHost](bool opened) {
            if (opened) return;
            // A URL exists only for platforms that also have a name, so the toast always names the
            // app. The host is held weakly; if it is gone, no toast appears.
            if (auto host = weakHost.lock()) TipView::showInView(host, openFailedText(name.value_or("")));
        });
    });
}

std::string ShareTipView::openFailedText(const std::string& name) {
    return "无法打开" + name;
}

void ShareTipView::showShareTipWithPlatformName(const std::string& platform) {
    if (!m_shareUrl) return;
    copyTextAndOfferPlatform(hostView(), platform, share::config()->shareTitle() + " " + *m_shareUrl);
}

void ShareTipView::shareWithPlatform(const std::string& platform) {
    if (!m_shareUrl) return;
    const auto config = share::config();
    // Every setting the post uses is set again before each post: the link through the credentials,
    // the title, and the Sina text, which is the title followed directly by the link.
    SocialClient::setShareWeChatMessageType(SocialClient::kWeChatMessageWeb);
    SocialClient::setShareQQMessageType(SocialClient::kQQMessageDefault);
    share::registerCredentials(*m_shareUrl);
    SocialClient::setShareTitle(config->shareTitle());
    SocialClient::setShareSinaText(config->shareTitle() + *m_shareUrl);
    // No completion is given, so the popup shows nothing after a post.
    SocialClient::postShare(platform, config->shareText(), Resources::image("share_icon"), nullptr);
}

void ShareTipView::back(View*) {
    // Holds itself until removal returns, since the host may have held the last reference.
    auto keep = sharedFromThis();
    removeFromSuperview();
}
