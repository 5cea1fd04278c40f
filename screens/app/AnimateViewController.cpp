/*
 * Runs the splash as a chain of callbacks: the logo fades in, the completion waits on the main run
 * loop, and the fade-out's completion presents the loading screen. The callbacks hold only weak
 * pointers, so a controller or logo released partway through stops the chain without being kept
 * alive.
 */
#include <nlohmann/json.hpp>

#include "screens/app/AnimateViewController.h"

#include "platform/foundation/RunLoop.h"
#include "screens/app/LoadViewController.h"

using platform::ui::View;

void AnimateViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    auto logoView = logo();
    // Starting at alpha 0 is what makes the first animation a fade-in; a missing outlet still lets
    // the chain run to the loading screen.
    if (logoView) logoView->setAlpha(0);
    std::weak_ptr<AnimateViewController> weakSelf =
        std::static_pointer_cast<AnimateViewController>(sharedController());
    std::weak_ptr<platform::ui::ImageView> weakLogo = logoView;
    View::animate(
        kFadeInDuration,
        [weakLogo] {
            if (auto l = weakLogo.lock()) l->setAlpha(1);
        },
        [weakSelf, weakLogo](bool) {
            platform::RunLoop::main().schedule(kHoldDuration, [weakSelf, weakLogo] {
                View::animate(
                    kFadeOutDuration,
                    [weakLogo] {
                        if (auto l = weakLogo.lock()) l->setAlpha(0);
                    },
                    [weakSelf](bool) {
                        auto self = weakSelf.lock();
                        if (!self) return;
                        auto load = std::make_shared<LoadViewController>();
                        load->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
                        self->presentViewController(load, true);
                    });
            });
        });
}
