#pragma once
// The latest activity over the menu: its title, its picture and one button whose text the
// server gives. An activity of type 0 only closes; any other type claims its coins, once.
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "screens/kit/PopupView.h"
#include "services/models/ActivityItem.h"

class ActivityView : public PopupView {
public:
    ActivityView();
    const char* className() const override { return "ActivityView"; }
    void awakeFromLayout() override;

    // Opens the popup over `host`, as its top-most subview, in the host's bounds.
    static void showInView(const platform::ui::ViewPtr& host, const std::shared_ptr<ActivityItem>& item);

    void confirmPressed(platform::ui::View* sender);
    void back(platform::ui::View* sender);

    std::shared_ptr<platform::ui::View> containerView() const { return outletView("containerView"); }
    std::shared_ptr<platform::ui::View> contentView() const { return outletView("contentView"); }
    std::shared_ptr<platform::ui::Label> titleLabel() const { return outlet<platform::ui::Label>("titleLabel"); }
    std::shared_ptr<platform::ui::ImageView> contentImageView() const {
        return outlet<platform::ui::ImageView>("contentImageView");
    }
    std::shared_ptr<platform::ui::Button> confirmBtn() const { return outlet<platform::ui::Button>("confirmBtn"); }
    std::shared_ptr<platform::ui::Button> closeBtn() const { return outlet<platform::ui::Button>("closeBtn"); }

private:
    std::weak_ptr<platform::ui::View> m_showView;
    std::shared_ptr<ActivityItem> m_item;
};
