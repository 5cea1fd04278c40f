#pragma once
// The app shell's screens against the local game server: a manual UI clock for animations and
// one-shot delays, real time for the server's replies.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "screens/app/AppDelegate.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/net/OVHTTPClient.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/platform/UiTestHarness.h"
#include "tests/support/services/GameServerFixture.h"
#include "tools/gameserver/GameServer.h"

namespace apptest {

inline const bool kAppResetRegistered = testenv::registerReset([] { AppDelegate::resetForTesting(); });

class AppTest : public nettest::GameServerTest {
protected:
    void SetUp() override {
        nettest::GameServerTest::SetUp();
        AppDelegate::shared().loadDeviceId();
    }

    // Runs replies, timers and animations until `done` or `seconds` of real time; the UI
    // clock moves on by a frame at each turn.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0) {
        auto start = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return false;
            platform::RunLoop::main().runUntil(done, 0.002);
            ui.advance(1.0 / 60);
        }
        return true;
    }
    // Runs replies and UI time for a while (for things that must not happen).
    void pumpFor(double uiSeconds) {
        for (double t = 0; t < uiSeconds; t += 1.0 / 60) {
            platform::RunLoop::main().runUntil([] { return false; }, 0.002);
            ui.advance(1.0 / 60);
        }
    }

    // Puts `controller` on the window as its root and lets it appear.
    template <typename T>
    std::shared_ptr<T> showAsRoot(std::shared_ptr<T> controller) {
        ui.window->setRootViewController(controller);
        ui.drain();
        return controller;
    }

    uitest::Harness ui;
};

// Every popup of class `T` lying directly on `host`.
template <typename T>
std::vector<std::shared_ptr<T>> popupsOn(const platform::ui::ViewPtr& host) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& v : host->subviews())
        if (auto p = std::dynamic_pointer_cast<T>(v)) found.push_back(p);
    return found;
}

}  // namespace apptest
