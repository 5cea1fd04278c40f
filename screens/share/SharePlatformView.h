#pragma once
// The platform sheet: a dimmed overlay with a white strip of platform buttons, each an icon
// with the platform's name under it, sliding up from the bottom edge. A button tells the
// callback its platform and closes the sheet; a touch anywhere else closes it without a choice.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "screens/kit/PopupView.h"

class SharePlatformView : public PopupView {
public:
    using SelectCallback = std::function<void(const std::string& platform)>;

    SharePlatformView();
    const char* className() const override { return "SharePlatformView"; }

    static std::shared_ptr<SharePlatformView> showInView(const platform::ui::ViewPtr& host,
                                                         const std::vector<std::string>& platforms,
                                                         SelectCallback selectCallback);
    static std::shared_ptr<platform::ui::Button> platformBtnWithPlatform(const std::string& platform, size_t index,
                                                                         SharePlatformView& shareView);
    // The button picture of a platform; "" for an unknown one.
    static std::string imageNameWithPlatform(const std::string& platform);
    // The name under a platform's button; none for an unknown one. The chat apps and their
    // timelines have names of their own here, unlike the app names of ShareTipView.
    static std::optional<std::string> titleWithPlatform(const std::string& platform);

    void platformClicked(platform::ui::View* sender);
    void touchesBegan(const platform::ui::TouchList& touches) override;

    const std::vector<std::string>& platforms() const { return m_platforms; }
    std::shared_ptr<platform::ui::View> panel() const { return m_panel; }

    static constexpr double kPanelHeight = 80;
    static constexpr double kSlideDuration = 0.1;
    static constexpr double kNameFontSize = 20;

protected:
    void hostBoundsChanged(const platform::ui::View& host) override;

private:
    void build();
    SelectCallback m_callback;
    std::vector<std::string> m_platforms;
    std::shared_ptr<platform::ui::View> m_panel;
};
