// The layout check of the launch screens: the splash with its logo up, and the loading screen
// at its first step.
#include <gtest/gtest.h>

#include "screens/app/AnimateViewController.h"
#include "screens/app/LoadViewController.h"
#include "tests/screens/layout/LayoutCheck.h"
#include "tests/support/screens/AppFixture.h"

namespace app_layout_test {

class AppLayout : public apptest::AppTest {
protected:
    void close() {
        auto root = ui.window->rootViewController();
        if (root && root->presentedViewController()) root->dismissViewController(false);
        ui.window->setRootViewController(nullptr);
    }
};

TEST_F(AppLayout, Splash) {
    layoutcheck::checkScreen(
        "splash", *ui.window,
        [&] {
            showAsRoot(std::make_shared<AnimateViewController>());
            ui.advance(AnimateViewController::kFadeInDuration);
        },
        [&] { close(); });
}

// The check runs no server replies: the screen stays at its first step while it is resized.
TEST_F(AppLayout, Loading) {
    layoutcheck::checkScreen(
        "loading", *ui.window, [&] { showAsRoot(std::make_shared<LoadViewController>()); }, [&] { close(); });
}

}  // namespace app_layout_test
