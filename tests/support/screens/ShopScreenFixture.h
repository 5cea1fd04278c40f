#pragma once
// Screens of the shop, the rankings and the menu's panels, driven headless against the local
// game server: a window with a root screen, the server's configuration installed and a new
// visitor logged in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/render/ViewRenderer.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/TipView.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/config/ConfigHelper.h"
#include "tests/support/platform/UiShots.h"
#include "tests/support/platform/UiTestHarness.h"
#include "tests/support/screens/Subviews.h"
#include "tests/support/services/GameServerFixture.h"

namespace shoptest {

class ScreenTest : public nettest::GameServerTest {
protected:
    void SetUp() override {
        nettest::GameServerTest::SetUp();
        nettest::Outcome config;
        SnakeAPI::configApiConfigIOSSuccess(config.success(), config.failure());
        ASSERT_TRUE(config.wait());
        ASSERT_EQ(config.successes, 1) << config.error.description;
        ConfigHelper::setConfigWithDict(config.data);
        uid = loginVisitor();
        ASSERT_FALSE(uid.empty());
        root = std::make_shared<platform::ui::ViewController>();
        h.window->setRootViewController(root);
    }

    // Runs the main queue (the server's answers) until `done`, at most a few seconds.
    bool waitFor(const std::function<bool()>& done, double seconds = 5.0) {
        return platform::RunLoop::main().runUntil(done, seconds);
    }
    // Presents `screen` over the root and lets the cross-dissolve finish.
    void present(const std::shared_ptr<platform::ui::ViewController>& screen) {
        ASSERT_TRUE(root->presentViewController(screen, true));
        h.advance(0.4);
    }
    // A tap in the middle of the view, as the player would make it.
    void press(const std::shared_ptr<platform::ui::View>& view) {
        ASSERT_TRUE(view);
        h.window->layoutTree();
        platform::Rect r = view->convertRectToView(view->bounds(), nullptr);
        h.tap({r.midX(), r.midY()});
        h.drain();
    }

public:
    template <typename T>
    static std::shared_ptr<T> topOf(const platform::ui::ViewPtr& host) {
        if (!host) return nullptr;
        auto list = mailtest::subviewsOf<T>(host);
        return list.empty() ? nullptr : list.back();
    }

protected:
    // Draws the window with the software renderer; the picture goes to <build>/ui-shots/ for a look by eye.
    platform::graphics::ImagePtr shoot(const char* name, double scale = 1.0) {
        h.window->layoutTree();
        return uitest::shoot(*h.window, name, scale);
    }

    uitest::Harness h;
    std::string uid;
    std::shared_ptr<platform::ui::ViewController> root;
};

}  // namespace shoptest
