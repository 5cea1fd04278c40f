#pragma once
// The toast: a short message that shows for 0.8 s and removes itself. Touches pass through
// it to the screen beneath.
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class TipView : public platform::ui::View {
public:
    TipView();
    const char* className() const override { return "TipView"; }
    void awakeFromLayout() override;
    void superviewBoundsChanged() override;

    static void showInView(const platform::ui::ViewPtr& host, const std::string& msg);

    std::shared_ptr<platform::ui::View> containerView() const { return outletView("containerView"); }
    std::shared_ptr<platform::ui::Label> msgLabel() const { return outlet<platform::ui::Label>("msgLabel"); }

    static constexpr double kShowTime = 0.8;

private:
    void fitToMessage();
};
