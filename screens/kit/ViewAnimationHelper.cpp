#include "screens/kit/ViewAnimationHelper.h"

using platform::ui::AnimationCurve;

void ViewAnimationHelper::showViewWithAnimation(const platform::ui::ViewPtr& view) {
    if (!view) return;
    // Both are presentation-only: when they end the view shows its own scale and opacity.
    view->addLayerAnimation("transform.scale", 0.6, 1.0, kDuration, AnimationCurve::Linear);
    view->addLayerAnimation("opacity", 0.0, 1.0, kDuration, AnimationCurve::Default);
}
