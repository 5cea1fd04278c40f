/*
 * Lets an outside tool ask for screenshots: a signal handler only counts requests in an atomic,
 * and a quiet frame callback on the UI side takes one request per frame, asks the host to save the
 * frame and logs the top screen, the first scrolling view's position and, over a game, the
 * player's head and countdown. Nothing is installed when the screenshot_dir setting is empty.
 */
#include "screens/app/AppDiagnostics.h"

#include <atomic>
#include <csignal>

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SdlAppHost.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/game/GameViewController.h"

using platform::format;
using platform::Log;

namespace {
// Pending requests; atomic because the signal handler writes it outside the frame loop.
std::atomic<int> g_requests{0};

extern "C" void onScreenshotSignal(int) {
    // Only counts; all the work waits for the next frame callback.
    g_requests.fetch_add(1);
}
// The first shown scroll view under `view` (depth first) whose content is larger than it.
std::shared_ptr<platform::ui::ScrollView> firstScrollingView(const platform::ui::ViewPtr& view) {
    if (!view || view->isHidden()) return nullptr;
    if (auto scroll = std::dynamic_pointer_cast<platform::ui::ScrollView>(view)) {
        const platform::Point max = scroll->maxContentOffset();
        // A scroll view that cannot move (largest offset 0, 0) is passed over and its subviews are
        // searched instead.
        if (max.x > 0 || max.y > 0) return scroll;
    }
    for (const auto& sub : view->subviews())
        if (auto found = firstScrollingView(sub)) return found;
    return nullptr;
}
}  // namespace

AppDiagnostics::AppDiagnostics(platform::ui::SdlAppHost& host) : m_host(host) {
    std::string dir = platform::Settings::string("screenshot_dir", "");
    // Without the setting neither the signal handler nor the frame callback is installed, and the
    // destructor leaves the signal alone.
    if (dir.empty()) return;
    m_dir = dir;
    std::error_code ec;
    std::filesystem::create_directories(m_dir, ec);
    std::signal(SIGUSR1, onScreenshotSignal);
    // Quiet: watching for the signal must not keep a still menu drawing every frame.
    m_token = platform::ui::Application::shared().addQuietFrameCallback([this] { frame(); });
    Log::info(format("app: screenshots on SIGUSR1 go to %s", m_dir.c_str()));
}

AppDiagnostics::~AppDiagnostics() {
    if (!m_dir.empty()) std::signal(SIGUSR1, SIG_DFL);
}

std::string AppDiagnostics::describeTop() const {
    auto& window = m_host.window();
    auto top = window.topViewController();
    std::string text = top ? top->layoutName() : "none";
    if (!top || !top->isViewLoaded()) return text;
    for (const auto& sub : top->view()->subviews()) {
        std::string name = sub->className();
        // Only subview classes ending in View, other than the plain container kinds listed, are
        // appended; e.g. a ConfirmView over the menu gives StartViewController+ConfirmView.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, "View") == 0 && name != "View" && name != "ImageView" &&
            name != "ScrollView" && name != "BadgeView" && name != "GuideScrollView")
            text += "+" + name;
    }
    return text;
}

void AppDiagnostics::frame() {
    // One request per frame: two signals before a frame give shot-1 in this frame and shot-2 in
    // the next, since the count is raised before it names the file.
    if (g_requests.load() == 0) return;
    g_requests.fetch_sub(1);
    ++m_shots;
    auto path = m_dir / format("shot-%lld.png", static_cast<long long>(m_shots));
    m_host.requestScreenshot(path);
    Log::info(format("app: screenshot %lld %s", static_cast<long long>(m_shots), describeTop().c_str()));
    // Where the top screen's list or pages stand (the first view that scrolls), for checks of
    // scrolling.
    if (auto top = m_host.window().topViewController(); top && top->isViewLoaded()) {
        // Searches from the top screen's root view, depth first, so the outermost scrolling view
        // wins over one nested inside it.
        if (auto scroll = firstScrollingView(top->view())) {
            const platform::Point offset = scroll->contentOffset(), max = scroll->maxContentOffset();
            Log::info(format("app: scroll at screenshot %lld: %.1f %.1f of %.1f %.1f", static_cast<long long>(m_shots),
                             offset.x, offset.y, max.x, max.y));
        }
    }
    // Where a game stands, for checks that it stood still (or moved on).
    auto game = std::dynamic_pointer_cast<GameViewController>(m_host.window().topViewController());
    if (!game || !game->gameScene()) return;
    const auto& scene = game->gameScene();
    // Nothing is logged without an own snake or with no body nodes; the head is the first node.
    if (!scene->mySnake() || scene->mySnake()->bodyNodes().empty()) return;
    const platform::Point head = scene->mySnake()->bodyNodes().front()->position();
    Log::info(format("app: game at screenshot %lld: head %.3f %.3f countdown %lld", static_cast<long long>(m_shots),
                     head.x, head.y, static_cast<long long>(scene->countdownMiliSeconds())));
}
