#include "screens/kit/TipView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/TextRasterizer.h"
#include "platform/ui/LayoutConstraint.h"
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

void TipView::hostBoundsChanged(const View&) {
    fitToMessage();
}

void TipView::fitToMessage() {
    // The box grows with its message, between a short word and two-thirds of the screen.
    auto label = msgLabel();
    auto width = constraintOutlet("containerWidth");
    auto height = constraintOutlet("containerHeight");
    if (!label || !width || !height) return;
    constexpr double kInsetX = 28, kInsetY = 24;  // the label's margins in the layout, and some air
    double maxText = std::max(100.0, frame().size.width * 2 / 3 - kInsetX);
    graphics::TextStyle style = label->styleForScale(2.0);
    style.wrapWidthPx = int(maxText * 2);
    style.maxLines = 0;
    Size text = graphics::TextRasterizer::shared().measure(label->text(), style);
    width->setConstant(std::max(160.0, std::ceil(text.width) + kInsetX));
    height->setConstant(std::max(52.0, std::ceil(text.height) + kInsetY));
}

void TipView::showInView(const ViewPtr& host, const std::string& msg) {
    if (!host) return;
    auto popup = kit::loadPopup<TipView>("TipView", host.get());
    if (!popup) return;
    if (auto label = popup->msgLabel()) label->setText(msg);
    popup->fitToMessage();
    host->addSubview(popup);
    ViewAnimationHelper::showViewWithAnimation(popup->containerView());
    // Held strongly: the toast goes even when its host went first.
    RunLoop::main().schedule(kShowTime, [popup] { popup->removeFromSuperview(); });
}
