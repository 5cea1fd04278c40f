#pragma once
// The account screens against the local game server: a window with a stand-in main menu, a
// visitor signed in with the configuration installed, settings set per test, and helpers that
// run the main queue and the manual clock together until something happened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/SocialClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/render/ViewRenderer.h"
#include "screens/account/AlbumAndCameraUtil.h"
#include "screens/app/AppDelegate.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/config/ConfigHelper.h"
#include "services/net/OVHTTPClient.h"
#include "tests/support/platform/UiShots.h"
#include "tests/support/platform/UiTestHarness.h"
#include "tests/support/services/FileUploadManagerSession.h"
#include "tools/gameserver/GameServer.h"

namespace accounttest {

inline const bool kResetRegistered = testenv::registerReset([] {
    platform::net::SocialClient::resetSignInForTesting();
    platform::net::SocialClient::resetShareForTesting();
    AlbumAndCameraUtil::resetForTesting();
    AppDelegate::resetForTesting();
});

// The main menu as the account screens know it: a screen named "StartViewController".
class MenuScreen : public platform::ui::ViewController {
public:
    MenuScreen() : ViewController("StartViewController") {}
    void loadView() override {
        auto v = platform::ui::make<platform::ui::View>(platform::makeRect(0, 0, 1136, 640));
        v->setBackgroundColor(platform::ui::Color::rgb(30, 90, 60));
        setView(v);
    }
};

// Counts the posts of the notifications the account screens send.
class NotificationLog {
public:
    NotificationLog() {
        for (const char* name : {"NOTIFICATION_UPDATE_USER_KEY", "NOTIFICATION_ACCOUNT_CHANGE_KEY",
                                 "NOTIFICATION_RELOAD_USER_AND_ALERT_COIN_CHANGE_KEY"})
            m_tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, [this](const platform::Notification& n) { ++m_counts[n.name]; }));
    }
    int count(const std::string& name) const {
        auto it = m_counts.find(name);
        return it == m_counts.end() ? 0 : it->second;
    }

private:
    std::map<std::string, int> m_counts;
    std::vector<platform::ObserverToken> m_tokens;
};

class AccountScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = std::make_unique<uploadtest::Session>();
        server = &session->server();
        menu = std::make_shared<MenuScreen>();
        h.window->setRootViewController(menu);
        installConfig();
        uid = loginVisitor();
        ASSERT_FALSE(uid.empty());
    }
    void TearDown() override {
        for (auto& name : m_settings) ::unsetenv(name.c_str());
        platform::Settings::reload();
        session.reset();
    }

    void setSetting(const std::string& name, const std::string& value) {
        std::string env = "COILTREK_" + name;
        for (auto& c : env) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ::setenv(env.c_str(), value.c_str(), 1);
        m_settings.push_back(env);
        platform::Settings::reload();
    }

    // Runs the main queue and the manual clock until `done` (false after `seconds` of real time).
    bool waitFor(const std::function<bool()>& done, double seconds = 5.0) {
        for (int i = 0; i < int(seconds / 0.01); ++i) {
            if (done()) return true;
            platform::RunLoop::main().runUntil(done, 0.01);
            h.advance(0.02);
        }
        return done();
    }
    // Moves the manual clock on (transitions, pop-ins, timers) and runs what is queued, without
    // waiting for the network.
    void settle(double seconds = 0.5) {
        h.advance(seconds);
        h.drain();
    }

    void installConfig() {
        bool done = false;
        SnakeAPI::configApiConfigIOSSuccess(
            [&](const nlohmann::json& data) {
                ConfigHelper::setConfigWithDict(data);
                done = true;
            },
            [&](const platform::Error& e) {
                ADD_FAILURE() << e.description;
                done = true;
            });
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return done; }, 5));
    }
    std::string loginVisitor() { return session->loginVisitor(); }

    // Presents `screen` over the menu and waits for the transition.
    void present(const std::shared_ptr<platform::ui::ViewController>& screen) {
        ASSERT_TRUE(menu->presentViewController(screen, true));
        settle(0.45);
    }
    std::shared_ptr<platform::ui::ViewController> top() const { return h.window->topViewController(); }

    void press(const std::shared_ptr<platform::ui::View>& control) {
        ASSERT_TRUE(control);
        h.window->layoutTree();
        platform::Rect r = control->convertRectToView(control->bounds(), nullptr);
        h.tap({r.midX(), r.midY()});
    }

    // The alerts (kit alerts) shown anywhere in the window, top-most last.
    std::vector<std::shared_ptr<ConfirmView>> alerts() const {
        std::vector<std::shared_ptr<ConfirmView>> found;
        std::function<void(const platform::ui::ViewPtr&)> walk = [&](const platform::ui::ViewPtr& v) {
            if (auto a = std::dynamic_pointer_cast<ConfirmView>(v)) found.push_back(a);
            for (auto& s : v->subviews()) walk(s);
        };
        walk(h.window);
        return found;
    }
    std::string lastAlertText() const {
        auto list = alerts();
        return list.empty() ? std::string() : list.back()->msgLabel()->text();
    }
    void answerAlert(bool confirm) {
        auto list = alerts();
        ASSERT_FALSE(list.empty());
        confirm ? list.back()->confirm(nullptr) : list.back()->deney(nullptr);
    }

    // Draws the window and writes it to <build>/ui-shots/account/<name>.png for a look by eye.
    void screenshot(const std::string& name) {
        h.window->layoutTree();
        uitest::shoot(*h.window, std::filesystem::path("account") / (name + ".png"));
    }

    uitest::Harness h;
    std::unique_ptr<uploadtest::Session> session;
    gameserver::GameServer* server = nullptr;
    std::shared_ptr<MenuScreen> menu;
    std::string uid;

private:
    std::vector<std::string> m_settings;
};

}  // namespace accounttest
