#pragma once
// Tells the player that a share text was copied and offers to open the platform's app. On top of
// the screen, Escape answers it as its deny button and Return as its confirm button.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "screens/kit/PopupView.h"

class SharePasteTipView : public PopupView, public platform::ui::KeyAnswering {
public:
    using Callback = std::function<void(bool confirmed)>;

    SharePasteTipView();
    const char* className() const override { return "SharePasteTipView"; }
    void awakeFromLayout() override;

    static std::shared_ptr<SharePasteTipView> showInView(const platform::ui::ViewPtr& host, const std::string& msg,
                                                         const std::string& confirmTitle, Callback callback);

    void confirm(platform::ui::View* sender);
    void deney(platform::ui::View* sender);
    bool answerKey(platform::ui::Key key) override;

    std::shared_ptr<platform::ui::View> containerView() const { return outletView("containerView"); }
    std::shared_ptr<platform::ui::Label> msgLabel() const { return outlet<platform::ui::Label>("msgLabel"); }
    std::shared_ptr<platform::ui::Button> confirmBtn() const { return outlet<platform::ui::Button>("confirmBtn"); }
    std::shared_ptr<platform::ui::Button> denyBtn() const { return outlet<platform::ui::Button>("denyBtn"); }

private:
    Callback m_confirmCallback;
};
