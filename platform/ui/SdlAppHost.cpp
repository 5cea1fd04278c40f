#include "platform/ui/SdlAppHost.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/SdlContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/render/ViewRenderer.h"

namespace platform::ui {

namespace {
double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

SdlAppHost::SdlAppHost(Options options) : m_options(std::move(options)) {}

SdlAppHost::~SdlAppHost() {
    if (m_waitsOnEvents) RunLoop::main().setWaker(nullptr);
    if (m_hostWindow.sdlWindow()) Application::shared().onBadgeChanged = nullptr;
    if (m_window) m_window->setTextInputHost(nullptr);
    m_viewRenderer.reset();  // before the renderer it draws with
    m_liveResize = {};       // its frame, before the renderer too
}

bool SdlAppHost::open() {
    // The setting decides when given; otherwise the graphics driver, where it draws with the
    // graphics card.
    auto renderer = HostWindow::Renderer::Fitting;
    if (m_options.softwareRenderer)
        renderer = HostWindow::Renderer::Software;
    else if (const bool software = Settings::boolean("software_renderer", false);
             software == Settings::boolean("software_renderer", true))  // given, as a yes or a no
        renderer = software ? HostWindow::Renderer::Software : HostWindow::Renderer::Accelerated;
    if (!m_hostWindow.open(m_options.title, m_options.size, renderer)) return false;
    m_viewRenderer = std::make_unique<graphics::ViewRenderer>(m_hostWindow.renderer());
    m_window = std::make_shared<Window>(boundedWindowSize(m_options.size), 1.0);
    m_window->setTextInputHost(this);
    m_window->makeKeyAndVisible();
    syncSize();
    SDL_StopTextInput();
    Application::shared().onBadgeChanged = [this](int64_t) { updateTitle(); };
    if (m_options.fullscreen) setFullscreen(true);
    // A still screen sleeps on the window system's events; work posted from other threads
    // wakes it with an event of its own (which nothing handles).
    m_waitsOnEvents = !m_hostWindow.headless();
    if (m_waitsOnEvents) {
        RunLoop::main().setWaker([] {
            SDL_Event wake{};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
        });
    }
    return true;
}

void SdlAppHost::syncSize() {
    if (!m_hostWindow.measure()) return;
    // Through a live resize the view window keeps its layout and scale until the size has
    // settled (see draw()).
    m_liveResize.sized(m_hostWindow.fit().uiScale * m_hostWindow.pixelRatio(), Clock::current().now());
    if (!m_liveResize.holding()) applyFit();
}

void SdlAppHost::applyFit() {
    const WindowFit& fit = m_hostWindow.fit();
    m_window->setScale(fit.uiScale * m_hostWindow.pixelRatio());
    if (m_window->size() != fit.canvas) m_window->resize(fit.canvas);
}

void SdlAppHost::updateTitle() {
    if (!m_hostWindow.sdlWindow()) return;
    int64_t badge = Application::shared().iconBadgeNumber();
    std::string title = m_options.title;
    if (badge > 0) title += format(" (%lld)", static_cast<long long>(badge));
    m_hostWindow.setTitle(title);
}

void SdlAppHost::toggleFullscreen() {
    setFullscreen(!isFullscreen());
}

void SdlAppHost::setFullscreen(bool on) {
    if (m_hostWindow.setFullscreen(on)) syncSize();
}

void SdlAppHost::startTextInput(Rect area) {
    const WindowFit& fit = m_hostWindow.fit();
    Point origin = fit.toWindow(area.origin);
    SDL_Rect r{int(origin.x), int(origin.y), int(area.size.width * fit.uiScale), int(area.size.height * fit.uiScale)};
    SDL_SetTextInputRect(&r);
    SDL_StartTextInput();
}

void SdlAppHost::stopTextInput() {
    SDL_StopTextInput();
}

void SdlAppHost::handleEvent(const SDL_Event& e) {
    handleInput(translate(e));
}

void SdlAppHost::handleInput(const HostEvent& e) {
    using K = HostEvent::Kind;
    Window& w = *m_window;
    Application& app = Application::shared();
    switch (e.kind) {
        case K::Quit:
            app.quit(0);
            return;
        case K::FocusGained:
            app.becomeActive();
            return;
        case K::FocusLost:
            m_input.focusLost();
            app.resignActive();
            w.cancelAllTouches();
            w.cancelAllPresses();
            return;
        // Only what the window is now counts: an accelerated renderer makes the window anew as
        // it opens, which hides and shows it before the first event is read, and that is no
        // trip to the background (nor one more use of the app).
        case K::Hidden:
            if (m_hostWindow.sdlWindow() && !m_hostWindow.isHidden()) return;
            app.enterBackground();
            return;
        case K::Shown:
            if (m_hostWindow.sdlWindow() && m_hostWindow.isHidden()) return;
            if (app.state() == ApplicationState::Background) app.enterForeground();
            return;
        case K::Resized:
            if (m_hostWindow.sdlWindow()) syncSize();
            return;
        case K::ResizeAsked:
            if (!m_hostWindow.sdlWindow()) return;
            m_hostWindow.resizeAsked(e.x, e.y);
            syncSize();
            return;
        case K::Key:
            if (e.toggleFullscreen) {
                toggleFullscreen();
                return;
            }
            // Full screen: Escape leaves it. Otherwise it goes to the top screen.
            if (e.leaveFullscreen) {
                if (isFullscreen())
                    toggleFullscreen();
                else
                    w.pressBegan(e.press);
                return;
            }
            break;
        default:
            break;
    }
    m_input.deliver(e, w, shownCanvas(), m_hostWindow.size());
}

ShownCanvas SdlAppHost::shownCanvas() const {
    // A frame held through a live resize keeps the layout of the canvas it began with,
    // stretched over the canvas's area now: input lands on what is drawn under it.
    const WindowFit& fit = m_hostWindow.fit();
    const Size canvas = m_window->size();
    if (canvas == fit.canvas || canvas.width <= 0 || canvas.height <= 0) return ShownCanvas::of(fit);
    return ShownCanvas::stretched(canvas, fit.area);
}

bool SdlAppHost::drawable() {
    // The driver sizes what it draws into from the window's size when it next draws. Without a
    // window manager other clients' resizes come to the host (see open()); otherwise a window
    // manager that ignored the limits may have made the window too large since the last event:
    // it is put back (or not drawn into) first.
    if (m_hostWindow.fitsLimits()) return true;
    syncSize();
    return m_hostWindow.fitsLimits();
}

void SdlAppHost::draw() {
    if (!drawable()) return;
    ++m_draws;
    const double ratio = m_hostWindow.pixelRatio();
    const WindowFit& fit = m_hostWindow.fit();
    // Through a live resize, at the scale and in the layout it began with, stretched over the
    // canvas's area (see LiveResize); else laid out for the window as it is now.
    const graphics::LiveResize::Frame frame = m_liveResize.frame(fit.uiScale * ratio, Clock::current().now());
    if (!frame.held) applyFit();
    const Rect area{{fit.area.origin.x * ratio, fit.area.origin.y * ratio},
                    {fit.area.size.width * ratio, fit.area.size.height * ratio}};
    m_liveResize.render(*m_viewRenderer, m_hostWindow.renderer(), *m_window, frame, area);
    if (!m_screenshot.empty()) {
        if (!graphics::saveScreenshot(m_hostWindow.renderer(), m_screenshot))
            Log::error(format("ui: cannot save a screenshot to %s", m_screenshot.c_str()));
        m_screenshot.clear();
    }
    SDL_RenderPresent(m_hostWindow.renderer());
}

namespace {
// True while something in the tree moves by itself (an animation, a spinner, a caret, a scene).
bool treeIsAnimating(const View& view) {
    if (view.isHidden()) return false;
    if (view.hasAnimations() || view.isAnimatingContent()) return true;
    for (const auto& sub : view.subviews())
        if (treeIsAnimating(*sub)) return true;
    return false;
}
}  // namespace

bool SdlAppHost::handlePendingEvents() {
    SDL_Event event;
    bool any = false;
    // Of the sizes a drag gives between two passes only the last counts: the window is
    // measured and laid out once for all of them, after the rest, in their place.
    bool resized = false;
    while (SDL_PollEvent(&event)) {
        any = true;
        if (HostEvent e = translate(event); e.kind == HostEvent::Kind::Resized) {
            resized = true;
            continue;
        }
        handleEvent(event);
    }
    if (resized) {
        HostEvent e;
        e.kind = HostEvent::Kind::Resized;
        handleInput(e);
    }
    return any;
}

void SdlAppHost::step() {
    bool changed = handlePendingEvents();
    if (RunLoop::main().runPending() > 0) changed = true;
    const double now = monotonicSeconds();
    const int ticks = m_pacer.takeDueTicks(now);
    for (int i = 0; i < ticks; ++i) Application::shared().runFrameCallbacks();
    const bool ticked = ticks > 0;
    const bool moving = ticked && (Application::shared().hasDisplayFrameCallbacks() || treeIsAnimating(*m_window));
    // A frame held through a live resize is drawn at its own scale once the size has settled.
    const bool settled = m_liveResize.holding() && m_liveResize.secondsToSettle(Clock::current().now()) == 0;
    if (m_pacer.shouldDraw(now, changed, ticked, moving, !m_screenshot.empty() || settled)) draw();
}

void SdlAppHost::sleep() {
    const double now = monotonicSeconds();
    double timer = RunLoop::main().secondsToNextTimer();
    if (const double settle = m_liveResize.holding() ? m_liveResize.secondsToSettle(Clock::current().now()) : -1;
        settle >= 0)
        timer = timer >= 0 ? std::min(timer, settle) : settle;
    const FramePacer::Sleep sleep = m_pacer.nextSleep(now, !m_screenshot.empty(), timer, m_waitsOnEvents);
    if (!sleep.untilEvent) {
        if (sleep.seconds > 0) RunLoop::main().waitForWork(sleep.seconds);
        return;
    }
    SDL_WaitEventTimeout(nullptr, int(std::ceil(sleep.seconds * 1000)));
}

int SdlAppHost::run() {
    if (!m_window) return 1;
    Application& app = Application::shared();
    while (!app.quitRequested() && !RunLoop::main().quitRequested()) {
        step();
        sleep();
    }
    app.terminate();
    return app.exitStatus();
}

}  // namespace platform::ui
