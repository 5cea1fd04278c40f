#pragma once
// The splash: the logo fades in, stays a moment, fades out, and the loading screen follows.
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class AnimateViewController : public platform::ui::ViewController {
public:
    AnimateViewController() : ViewController("AnimateViewController") {}
    void viewDidLoad() override;

    std::shared_ptr<platform::ui::ImageView> logo() const { return outlet<platform::ui::ImageView>("logo"); }

    static constexpr double kFadeInDuration = 0.6;
    static constexpr double kHoldDuration = 1.0;
    static constexpr double kFadeOutDuration = 1.0;
};
