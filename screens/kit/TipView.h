#pragma once
// The toast: a short message that shows for 0.8 s and removes itself. Touches pass through
// it to the screen beneath.
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "screens/kit/PopupView.h"

class TipView : public PopupView {
public:
    TipView();
    const char* className() const override { return "TipView"; }
    void awakeFromLayout() override;

    static void showInView(const platform::ui::ViewPtr& host, const std::string& msg);

    std::shared_ptr<platform::ui::View> containerView() const { return outletView("containerView"); }
    std::shared_ptr<platform::ui::Label> msgLabel() const { return outlet<platform::ui::Label>("msgLabel"); }

    static constexpr double kShowTime = 0.8;

protected:
    void hostBoundsChanged(const platform::ui::View& host) override;

private:
    void fitToMessage();
};
