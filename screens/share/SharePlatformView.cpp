/*
 * Builds the share sheet in code, not from a layout. showInView makes the overlay, adds it to the
 * host, builds a white panel just below the visible area with one button per platform, then
 * animates the panel up until its top kPanelHeight points show. Each button carries its index as
 * its tag; platformClicked maps the tag back into m_platforms, passes that name to the callback
 * and removes the sheet. When the host resizes, the sheet is rebuilt and the panel is put straight
 * in place without animation.
 */
#include "screens/share/SharePlatformView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Resources.h"
#include "screens/kit/PopupSupport.h"

using namespace platform;
using namespace platform::ui;

SharePlatformView::SharePlatformView() = default;

// platformBtnWithPlatform reads the empty name returned for an unknown platform as no image.
std::string SharePlatformView::imageNameWithPlatform(const std::string& platform) {
    if (platform == "qzone") return "share_qzone";
    if (platform == "qq") return "share_qq";
    if (platform == "wxtimeline") return "share_wechat_timeline";
    if (platform == "wxsession") return "share_wechat_session";
    if (platform == "sina") return "share_sina";
    return "";
}

std::optional<std::string> SharePlatformView::titleWithPlatform(const std::string& platform) {
    // Each platform by the name its players know it by: the timeline and Qzone are not the
    // chat apps they belong to.
    if (platform == "wxsession") return "微信";
    if (platform == "wxtimeline") return "朋友圈";
    if (platform == "qq") return "QQ";
    if (platform == "qzone") return "QQ空间";
    if (platform == "sina") return "新浪微博";
    return std::nullopt;
}

std::shared_ptr<SharePlatformView> SharePlatformView::showInView(const ViewPtr& host,
                                                                 const std::vector<std::string>& platforms,
                                                                 SelectCallback selectCallback) {
    if (!host) return nullptr;
    auto sheet = make<SharePlatformView>();
    sheet->m_callback = std::move(selectCallback);
    sheet->m_platforms = platforms;
    sheet->setUserInteractionEnabled(true);
    sheet->setBackgroundColor(Color{0, 0, 0, 0.6f});
    host->addSubview(sheet);
    sheet->build();
    // This is the frame build just gave the sheet, the host's frame. A 600-point-tall host
    // therefore puts the panel's top edge at y = 520.
    const Size screen = sheet->frame().size;
    View::animate(kSlideDuration, [&] {
        sheet->m_panel->setFrame(makeRect(0, screen.height - kPanelHeight, screen.width, screen.height));
    });
    return sheet;
}

void SharePlatformView::build() {
    // The sheet covers its host.
    const Rect area = kit::hostFrame(superview().get());
    const double W = area.size.width, H = area.size.height;
    setFrame(area);
    // The white panel is as tall as the sheet and shows only its top strip: the rest, below the
    // sheet's bottom edge, is not drawn.
    setClipsToBounds(true);
    // A rebuild removes the previous panel together with its buttons, so a second build does not
    // stack a second row.
    if (m_panel) m_panel->removeFromSuperview();
    m_panel = make<View>(makeRect(0, H, W, H));
    m_panel->setUserInteractionEnabled(true);
    m_panel->setBackgroundColor(Color::white());
    addSubview(m_panel);
    // Buttons and separators sit in fixed fifths of the width. On a 1000-point-wide sheet, button
    // 2 spans x 400 to 600, and the separators at 200, 400 and so on fall between neighbours, one
    // fewer than there are buttons.
    for (size_t i = 0; i < m_platforms.size(); ++i) platformBtnWithPlatform(m_platforms[i], i, *this);
    if (m_platforms.size() >= 2) {
        // One physical pixel: on a 2× screen the line is 0.5 points wide.
        const double line = 1.0 / Screen::scale();
        for (size_t i = 1; i < m_platforms.size(); ++i) {
            auto separator = make<View>(makeRect(i * W / 5, 0, line, kPanelHeight));
            separator->setBackgroundColor(Color{238 / 255.f, 238 / 255.f, 238 / 255.f, 1});
            separator->setUserInteractionEnabled(false);
            m_panel->addSubview(separator);
        }
    }
}

std::shared_ptr<Button> SharePlatformView::platformBtnWithPlatform(const std::string& platform, size_t index,
                                                                   SharePlatformView& shareView) {
    const double W = shareView.frame().size.width;
    auto button = make<Button>(makeRect(index * W / 5, 0, W / 5, kPanelHeight));
    // The tag is the only link from a tapped button back to its platform.
    button->setTag(static_cast<int64_t>(index));
    const std::string imageName = imageNameWithPlatform(platform);
    if (!imageName.empty()) button->setImage(Resources::image(imageName));
    // The platform's name under its icon.
    if (auto name = titleWithPlatform(platform)) {
        button->setTitle(*name);
        button->setTitleColor(Color{0.33f, 0.33f, 0.33f, 1});
        button->setFontSize(kNameFontSize);
        button->setImageAboveTitle(true);
    }
    // The action holds the sheet weakly, so the button the sheet owns does not keep the sheet
    // alive.
    std::weak_ptr<View> weakSheet = shareView.sharedFromThis();
    button->addAction(TouchUpInside, [weakSheet](Control* sender) {
        if (auto sheet = std::static_pointer_cast<SharePlatformView>(weakSheet.lock())) sheet->platformClicked(sender);
    });
    if (shareView.m_panel) shareView.m_panel->addSubview(button);
    return button;
}

void SharePlatformView::platformClicked(View* sender) {
    if (!sender) return;
    const int64_t tag = sender->tag();
    // The strong reference keeps the sheet alive through its own removal until this method
    // returns. The callback runs on a copy taken just before the call.
    auto keep = sharedFromThis();
    // A tag outside the list, or no callback, still closes the sheet, just without a choice.
    if (tag >= 0 && static_cast<size_t>(tag) < m_platforms.size() && m_callback) {
        SelectCallback callback = m_callback;
        callback(m_platforms[static_cast<size_t>(tag)]);
    }
    removeFromSuperview();
}

void SharePlatformView::touchesBegan(const TouchList&) {
    // Buttons keep their own touches; anything that reaches here is beside them.
    auto keep = sharedFromThis();
    removeFromSuperview();
}

void SharePlatformView::hostBoundsChanged(const View&) {
    // The window changed size: the sheet covers it again, its strip in view.
    build();
    const Size screen = frame().size;
    m_panel->setFrame(makeRect(0, screen.height - kPanelHeight, screen.width, screen.height));
}
