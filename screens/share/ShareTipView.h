#pragma once
// The share-and-invite popup of the menu and the skin shop: what the player earned by sharing
// today and in total, the player's own share link, copying it, and sharing it to a platform.
// Also home of the platform tables (display names and app URLs) and of the copy-and-open path
// that every share takes where the server asks for it.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "screens/kit/PopupView.h"

class ShareTipView : public PopupView {
public:
    ShareTipView();
    const char* className() const override { return "ShareTipView"; }
    void awakeFromLayout() override;

    // Opens the popup over the screen's view; the screen is held weakly.
    static std::shared_ptr<ShareTipView> showInView(
        const platform::ui::ViewPtr& host, const std::shared_ptr<platform::ui::ViewController>& viewController);

    void copyShareLink(platform::ui::View* sender);
    void share(platform::ui::View* sender);
    void showShareTipWithPlatformName(const std::string& platform);
    void shareWithPlatform(const std::string& platform);
    void back(platform::ui::View* sender);

    // "QQ", "微信", "微博", or nothing for another name.
    static std::optional<std::string> nameWithPlatform(const std::string& platform);
    // "mqq://", "weixin://", "sinaweibo://", or nothing for another name.
    static std::optional<std::string> URLWithPlatform(const std::string& platform);

    // Copy and open: puts `text` on the pasteboard, then offers to open the platform's app in the
    // paste popup over `host`. A refused copy says so in a toast and offers nothing; so does an
    // app that could not be opened (openFailedText).
    static void copyTextAndOfferPlatform(const platform::ui::ViewPtr& host, const std::string& platform,
                                         const std::string& text);
    // The toast of an app that could not be opened: "无法打开" and its display name.
    static std::string openFailedText(const std::string& name);

    const std::optional<std::string>& shareUrl() const { return m_shareUrl; }
    std::shared_ptr<platform::ui::ViewController> showViewController() const { return m_showViewController.lock(); }

    std::shared_ptr<platform::ui::View> containerView() const { return outletView("containerView"); }
    std::shared_ptr<platform::ui::View> contentView() const { return outletView("contentView"); }
    std::shared_ptr<platform::ui::Label> todayGetCoin() const { return outlet<platform::ui::Label>("todayGetCoin"); }
    std::shared_ptr<platform::ui::Label> totalGetCoin() const { return outlet<platform::ui::Label>("totalGetCoin"); }
    std::shared_ptr<platform::ui::Label> shareLink() const { return outlet<platform::ui::Label>("shareLink"); }
    std::shared_ptr<platform::ui::ActivityIndicator> indicator(int i) const {
        return outlet<platform::ui::ActivityIndicator>("indicator" + std::to_string(i));
    }

    static constexpr const char* kLoadingText = "数据加载中，请稍后";
    static constexpr const char* kCopiedText = "复制成功";
    static constexpr const char* kCopyFailedText = "复制失败，请重试";

private:
    // The view toasts, alerts and the sheet go into: the screen's, else the popup's host.
    platform::ui::ViewPtr hostView();
    void loaded(const nlohmann::json& data, const std::string& askingUserId);

    std::weak_ptr<platform::ui::ViewController> m_showViewController;
    std::optional<std::string> m_shareUrl;
};
