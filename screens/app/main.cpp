// The game program: opens the window, hands it to the application's delegate, and runs the
// app until the player quits.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/foundation/Directories.h"
#include "platform/foundation/InstanceLock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/SdlAppHost.h"
#include "platform/ui/ViewController.h"
#include "screens/app/AppDelegate.h"
#include "screens/app/AppDiagnostics.h"
#include "screens/app/ProgramUsage.h"
#include "screens/kit/ConfirmView.h"
#include "services/net/ServerSettings.h"

namespace {

constexpr const char* kAlreadyRunningText = "游戏已在运行";
// The lock that keeps a second copy out cannot be taken, and the game could store files: a second
// copy might then run beside this one unseen, so this one does not start.
constexpr const char* kCannotLockText = "无法锁定游戏数据，游戏未启动";

// The second copy's only screen, and the refused copy's: the game's own alert, drawn with the
// game's font (a desktop message box may have no font for Chinese). Its button, or closing the
// window, ends the copy with status 1; it touches no stored file.
int showRefusal(platform::ui::SdlAppHost& host, const std::string& text) {
    auto& window = host.window();
    window.setBackgroundColor(platform::ui::Color::white());
    auto screen = std::make_shared<platform::ui::ViewController>();
    window.setRootViewController(screen);
    window.makeKeyAndVisible();
    ConfirmView::showInView(screen->view(), text, ConfirmViewTypeOk,
                            [](bool) { platform::ui::Application::shared().quit(1); });
    AppDiagnostics diagnostics(host);
    host.run();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(ProgramUsage::text().c_str(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("coiltrek %s\n", services::appVersion().c_str());
            return 0;
        }
        std::fprintf(stderr, "coiltrek: unknown option %s (try --help)\n", argv[i]);
        return 2;
    }

    // One copy of the game at a time on the same folders: each copy keeps the preferences in
    // memory and writes them whole, so a second one would undo the first's changes (an account
    // made by one would be lost). The second says so and leaves the first alone. Static: the
    // lock outlasts the preferences' last save at exit, which is registered after it.
    const auto lockFile = platform::Directories::config() / "coiltrek.lock";
    static platform::InstanceLock lock(lockFile);
    std::string refusal;
    if (lock.state() == platform::InstanceLock::State::HeldElsewhere) {
        refusal = kAlreadyRunningText;
        std::fprintf(stderr, "coiltrek: %s\n", refusal.c_str());
    } else if (lock.state() == platform::InstanceLock::State::Unavailable) {
        // Without the lock a second copy could not be told apart: the game runs only where it
        // could store nothing anyway, so that no copy's files can undo another's.
        if (platform::Directories::anyWritable()) {
            refusal = std::string(kCannotLockText) + "\n" + lock.reason();
            std::fprintf(stderr, "coiltrek: %s: %s\n", kCannotLockText, lock.reason().c_str());
        } else {
            platform::Log::warning("app: cannot lock " + lockFile.string() + " (" + lock.reason() +
                                   "); no folder of the game can be written, so it runs without the lock");
        }
    }

    platform::RunLoop::main().bindToCurrentThread();
    platform::ui::SdlAppHost::Options options;
    // A window below the smallest the UI is made for is opened at that size, one above the
    // largest at the largest (the host also keeps it within what it can draw).
    options.size = platform::ui::boundedWindowSize(
        {platform::Settings::number("window_width", 1136), platform::Settings::number("window_height", 640)});
    options.fullscreen = platform::Settings::boolean("fullscreen", false);
    platform::ui::SdlAppHost host(options);
    if (!host.open()) return 1;
    if (!refusal.empty()) return showRefusal(host, refusal);

    auto delegate = AppDelegate::sharedPtr();
    delegate->setWindow(std::static_pointer_cast<platform::ui::Window>(host.window().sharedFromThis()));
    auto& app = platform::ui::Application::shared();
    app.setDelegate(delegate);
    AppDiagnostics diagnostics(host);
    app.launch();
    int status = host.run();
    // Preferences written without the immediate save are kept on every way out.
    platform::Preferences::standard().synchronize();
    return status;
}
