#include "screens/kit/TipView.h"

#include "platform/foundation/RunLoop.h"
#include "screens/kit/PopupSupport.h"
#include "screens/kit/ViewAnimationHelper.h"

using namespace platform;
using namespace platform::ui;

TipView::TipView() = default;

void TipView::awakeFromLayout() {
    if (auto box = containerView()) {
        box->setCornerRadius(10);
        box->setClipsToBounds(true);
    }
}

void TipView::showInView(const ViewPtr& host, const std::string& msg) {
    if (!host) return;
    auto popup = kit::loadPopup<TipView>("TipView");
    if (!popup) return;
    if (auto label = popup->msgLabel()) label->setText(msg);
    host->addSubview(popup);
    ViewAnimationHelper::showViewWithAnimation(popup->containerView());
    // Held strongly: the toast goes even when its host went first.
    RunLoop::main().schedule(kShowTime, [popup] { popup->removeFromSuperview(); });
}
