// The game program: opens the window, hands it to the application's delegate, and runs the
// app until the player quits.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/SdlAppHost.h"
#include "screens/app/AppDelegate.h"
#include "screens/app/AppDiagnostics.h"
#include "services/net/ServerSettings.h"

namespace {
void printUsage() {
    std::printf(
        "usage: coiltrek [--help] [--version]\n"
        "\n"
        "The coiltrek snake game. It talks to the game server at the setting base_url\n"
        "(default %s); scripts/run starts a local one and points the game at it.\n"
        "\n"
        "Settings come from environment variables COILTREK_<NAME> or from\n"
        "$XDG_CONFIG_HOME/coiltrek/settings.json:\n"
        "  base_url           the game server (ends with \"/\")\n"
        "  window_width       window width in points (default 1136)\n"
        "  window_height      window height in points (default 640)\n"
        "  fullscreen         1 to start in full screen (F11 or Alt+Enter toggles it)\n"
        "  software_renderer  1 to draw without the graphics card\n",
        services::kDefaultBaseUrl);
}
}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("coiltrek %s\n", services::appVersion().c_str());
            return 0;
        }
        std::fprintf(stderr, "coiltrek: unknown option %s (try --help)\n", argv[i]);
        return 2;
    }

    platform::RunLoop::main().bindToCurrentThread();
    platform::ui::SdlAppHost::Options options;
    options.size = {platform::Settings::number("window_width", 1136), platform::Settings::number("window_height", 640)};
    // A window below the smallest the UI is made for is opened at that size.
    if (!(options.size.width > 0 && options.size.height > 0)) options.size = {1136, 640};
    options.size = {std::max(options.size.width, platform::ui::kMinimumWindowSize.width),
                    std::max(options.size.height, platform::ui::kMinimumWindowSize.height)};
    options.fullscreen = platform::Settings::boolean("fullscreen", false);
    platform::ui::SdlAppHost host(options);
    if (!host.open()) return 1;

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
