#pragma once
// The pop-in of popups: the view grows from 0.6 to full size and fades in over 0.1 s.
#include "platform/ui/View.h"

class ViewAnimationHelper {
public:
    static constexpr double kDuration = 0.1;
    static void showViewWithAnimation(const platform::ui::ViewPtr& view);
};
