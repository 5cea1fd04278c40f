#include "platform/ui/SdlAppHost.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/SdlContext.h"
#include "platform/graphics/ViewRenderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/X11Window.h"

namespace platform::ui {

namespace {
double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The box around every display, in window units; zero when no display tells its bounds.
Size displaysBox() {
    SDL_Rect box{0, 0, 0, 0};
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect bounds{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(i, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) continue;
        if (box.w > 0)
            SDL_UnionRect(&box, &bounds, &box);
        else
            box = bounds;
    }
    return {double(box.w), double(box.h)};
}

Size smallerOf(Size a, Size b) {
    return {std::min(a.width, b.width), std::min(a.height, b.height)};
}

}  // namespace

SdlAppHost::SdlAppHost(Options options) : m_options(std::move(options)) {}

SdlAppHost::~SdlAppHost() {
    if (m_waitsOnEvents) RunLoop::main().setWaker(nullptr);
    if (m_sdlWindow) Application::shared().onBadgeChanged = nullptr;
    if (m_window) m_window->setTextInputHost(nullptr);
    m_viewRenderer.reset();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_sdlWindow) SDL_DestroyWindow(m_sdlWindow);
}

bool SdlAppHost::open() {
    if (!graphics::ensureSdlVideo()) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreen = driver && std::string(driver) == "offscreen";
    m_headless = offscreen || (driver && std::string(driver) == "dummy");
    // No larger than the displays show, from the start (the renderer's own limit is known only
    // once it exists).
    m_options.size = boundedWindowSize(m_options.size);
    if (Size box = displaysBox(); !m_headless && box.width > 0)
        m_options.size = boundedWindowSize(smallerOf(m_options.size, box));
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    m_sdlWindow = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   int(m_options.size.width), int(m_options.size.height), flags);
    if (!m_sdlWindow) {
        Log::error(format("ui: cannot open a window: %s", SDL_GetError()));
        return false;
    }
    m_fullscreen = false;
    // Without a display (the offscreen driver) there is nothing to accelerate.
    bool software = m_options.softwareRenderer || offscreen || Settings::boolean("software_renderer", false);
    if (!software)
        m_renderer = SDL_CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!m_renderer) m_renderer = SDL_CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) {
        Log::error(format("ui: cannot draw in the window: %s", SDL_GetError()));
        return false;
    }
    // SDL's software renderer draws into a buffer that SDL sizes from the window's events; an
    // accelerated one into what its driver sizes from the window itself.
    SDL_RendererInfo info{};
    m_windowSizedByDriver =
        !m_headless && SDL_GetRendererInfo(m_renderer, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE);
    // No smaller than a small phone held sideways; any shape (WindowFit keeps the UI whole).
    // Told only now: an OpenGL renderer makes the window anew, without the hints given before.
    // The largest size follows in syncSize().
    SDL_SetWindowMinimumSize(m_sdlWindow, int(kMinimumWindowSize.width), int(kMinimumWindowSize.height));
    // Without a window manager the X server resizes a window at once for any client, and the
    // driver reads the window's size when it next draws, however soon after the host looked:
    // the X server hands such resizes to the host instead (see ResizeAsked).
    if (m_windowSizedByDriver && !x11WindowManagerRuns(m_sdlWindow) && !x11RedirectResizes(m_sdlWindow))
        Log::info("ui: other programs can resize the window past what can be drawn (the X server gave no control)");
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    m_viewRenderer = std::make_unique<graphics::ViewRenderer>(m_renderer);
    m_window = std::make_shared<Window>(m_options.size, 1.0);
    m_window->setTextInputHost(this);
    m_window->makeKeyAndVisible();
    syncSize();
    SDL_StopTextInput();
    Application::shared().onBadgeChanged = [this](int64_t) { updateTitle(); };
    if (m_options.fullscreen) setFullscreen(true);
    // A still screen sleeps on the window system's events; work posted from other threads
    // wakes it with an event of its own (which nothing handles).
    m_waitsOnEvents = !m_headless;
    if (m_waitsOnEvents) {
        RunLoop::main().setWaker([] {
            SDL_Event wake{};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
        });
    }
    return true;
}

Size SdlAppHost::actualWindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_sdlWindow, &w, &h);
    // SDL's own record can be off by the display's size after a full-screen request nobody
    // carried out; the X server knows what is on the display.
    x11WindowSize(m_sdlWindow, &w, &h);
    return {double(w), double(h)};
}

void SdlAppHost::syncSize() {
    Size size = actualWindowSize();
    int sw = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(m_sdlWindow, &sw, nullptr);
    SDL_GetRendererOutputSize(m_renderer, &pw, &ph);
    if (size.width <= 0 || size.height <= 0) return;
    // Drawable pixels per window unit (a high-density display gives more than one).
    m_pixelRatio = sw > 0 && pw > 0 ? double(pw) / sw : 1.0;
    keepWithinLimits(size);
    m_windowSize = size;
    m_fit = fitWindow(size);
    m_window->setScale(m_fit.uiScale * m_pixelRatio);
    if (m_window->size() != m_fit.canvas) m_window->resize(m_fit.canvas);
}

void SdlAppHost::keepWithinLimits(Size& size) {
    // A window larger than the renderer can draw ends inside the graphics driver (an OpenGL
    // one crashed after a 32767-unit window was made small again); one larger than every
    // display shows nothing more, at the cost of its pixels.
    Size largest = kMaximumWindowSize;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(m_renderer, &info) == 0) {
        if (info.max_texture_width > 0) largest.width = std::floor(info.max_texture_width / m_pixelRatio);
        if (info.max_texture_height > 0) largest.height = std::floor(info.max_texture_height / m_pixelRatio);
    }
    if (Size box = displaysBox(); !m_headless && box.width > 0) largest = smallerOf(largest, box);
    largest = {std::max(largest.width, kMinimumWindowSize.width), std::max(largest.height, kMinimumWindowSize.height)};
    if (largest != m_largestSize) {
        m_largestSize = largest;
        SDL_SetWindowMaximumSize(m_sdlWindow, int(largest.width), int(largest.height));
    }
    // A full-screen window is the display's size, which the window manager sets.
    if (m_fullscreen && !m_ownFullscreen) return;
    if (size.width <= largest.width && size.height <= largest.height) return;
    // Without a window manager the X server gives a window whatever size a client asks for.
    Log::info(format("ui: the window is kept at %gx%g, the largest that can be drawn (was %gx%g)",
                     std::min(size.width, largest.width), std::min(size.height, largest.height), size.width,
                     size.height));
    SDL_SetWindowSize(m_sdlWindow, int(std::min(size.width, largest.width)),
                      int(std::min(size.height, largest.height)));
    size = actualWindowSize();
}

void SdlAppHost::updateTitle() {
    if (!m_sdlWindow) return;
    int64_t badge = Application::shared().iconBadgeNumber();
    std::string title = m_options.title;
    if (badge > 0) title += format(" (%lld)", static_cast<long long>(badge));
    SDL_SetWindowTitle(m_sdlWindow, title.c_str());
}

Point SdlAppHost::toPoints(double x, double y) const {
    return m_fit.toPoints({x, y});
}

void SdlAppHost::toggleFullscreen() {
    setFullscreen(!m_fullscreen);
}

void SdlAppHost::setFullscreen(bool on) {
    if (!m_sdlWindow || on == m_fullscreen) return;
    if (on) {
        SDL_GetWindowPosition(m_sdlWindow, &m_windowed.x, &m_windowed.y);
        SDL_GetWindowSize(m_sdlWindow, &m_windowed.w, &m_windowed.h);
        m_ownFullscreen = !x11WindowManagerRuns(m_sdlWindow);
        if (m_ownFullscreen) {
            // Nobody else will do it: cover the display the window is on, without a border.
            SDL_Rect display{0, 0, 0, 0};
            int index = SDL_GetWindowDisplayIndex(m_sdlWindow);
            if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0 || display.w <= 0) {
                Log::error(format("ui: cannot find the display's size: %s", SDL_GetError()));
                return;
            }
            SDL_SetWindowBordered(m_sdlWindow, SDL_FALSE);
            SDL_SetWindowPosition(m_sdlWindow, display.x, display.y);
            SDL_SetWindowSize(m_sdlWindow, display.w, display.h);
            SDL_RaiseWindow(m_sdlWindow);
        } else if (SDL_SetWindowFullscreen(m_sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            Log::error(format("ui: cannot go full screen: %s", SDL_GetError()));
            return;
        }
    } else if (m_ownFullscreen) {
        SDL_SetWindowSize(m_sdlWindow, m_windowed.w, m_windowed.h);
        SDL_SetWindowPosition(m_sdlWindow, m_windowed.x, m_windowed.y);
        SDL_SetWindowBordered(m_sdlWindow, SDL_TRUE);
    } else {
        SDL_SetWindowFullscreen(m_sdlWindow, 0);
    }
    m_fullscreen = on;
    syncSize();
}

void SdlAppHost::startTextInput(Rect area) {
    Point origin = m_fit.toWindow(area.origin);
    SDL_Rect r{int(origin.x), int(origin.y), int(area.size.width * m_fit.uiScale),
               int(area.size.height * m_fit.uiScale)};
    SDL_SetTextInputRect(&r);
    SDL_StartTextInput();
}

void SdlAppHost::stopTextInput() {
    SDL_StopTextInput();
}

HostEvent SdlAppHost::translate(const SDL_Event& e) {
    using K = HostEvent::Kind;
    HostEvent out;
    switch (e.type) {
        case SDL_QUIT:
            out.kind = K::Quit;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.kind = K::FocusGained;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.kind = K::FocusLost;
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    out.kind = K::Hidden;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    out.kind = K::Shown;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    out.kind = K::Resized;
                    break;
                // The window manager's close button (SDL also sends a quit for the last window,
                // unless asked not to).
                case SDL_WINDOWEVENT_CLOSE:
                    out.kind = K::Quit;
                    break;
                default:
                    break;
            }
            break;
        case SDL_SYSWMEVENT:
            if (int w = 0, h = 0; x11ResizeRequest(e, &w, &h)) {
                out.kind = K::ResizeAsked;
                out.x = w;
                out.y = h;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_RIGHT && e.button.which != SDL_TOUCH_MOUSEID) {
                out.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::PressDown : K::PressUp;
                out.press = Press::SecondaryButton;
                break;
            }
            if (e.button.button != SDL_BUTTON_LEFT) break;
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp;
            out.x = e.button.x;
            out.y = e.button.y;
            out.fromTouch = e.button.which == SDL_TOUCH_MOUSEID;
            break;
        case SDL_MOUSEMOTION:
            out.kind = K::MouseMove;
            out.x = e.motion.x;
            out.y = e.motion.y;
            out.fromTouch = e.motion.which == SDL_TOUCH_MOUSEID;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            out.kind = e.type == SDL_FINGERDOWN     ? K::FingerDown
                       : e.type == SDL_FINGERMOTION ? K::FingerMove
                                                    : K::FingerUp;
            out.x = e.tfinger.x;
            out.y = e.tfinger.y;
            out.finger = int64_t(e.tfinger.fingerId);
            out.fromTouch = e.tfinger.touchId == SDL_MOUSE_TOUCHID;  // made from the mouse
            break;
        case SDL_MOUSEWHEEL: {
            double sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            out.kind = K::Wheel;
            out.x = e.wheel.preciseX * sign;
            out.y = e.wheel.preciseY * sign;
            break;
        }
        case SDL_KEYUP:
            if (e.key.keysym.sym == SDLK_SPACE || e.key.keysym.sym == SDLK_ESCAPE) {
                out.kind = K::PressUp;
                out.press = e.key.keysym.sym == SDLK_SPACE ? Press::Space : Press::Escape;
            }
            break;
        case SDL_TEXTINPUT:
            out.kind = K::Text;
            out.text = e.text.text;
            break;
        case SDL_TEXTEDITING:
            out.kind = K::Composition;
            out.text = e.edit.text;
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode key = e.key.keysym.sym;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
            out.kind = K::Key;
            if (ctrl && key == SDLK_q) {
                // The desktop's quit key: the game has no quit control of its own, and without a
                // window manager nothing else closes the window.
                out.kind = K::Quit;
            } else if (key == SDLK_F11 || (alt && enter)) {
                if (e.key.repeat)
                    out.kind = K::None;  // a held key toggles once
                else
                    out.toggleFullscreen = true;
            } else if (key == SDLK_ESCAPE) {
                // Full screen: Escape leaves it. Otherwise it goes to the top screen.
                if (e.key.repeat) {
                    out.kind = K::None;
                } else {
                    out.leaveFullscreen = true;
                    out.press = Press::Escape;
                }
            } else if (key == SDLK_SPACE) {
                out.kind = e.key.repeat ? K::None : K::PressDown;
                out.press = Press::Space;
            } else if (enter) {
                out.key = Key::Return;
            } else if (key == SDLK_BACKSPACE) {
                out.key = Key::Backspace;
            } else if (ctrl && key == SDLK_v) {
                out.paste = true;
            } else {
                out.kind = K::None;
            }
            break;
        }
        default:
            break;
    }
    return out;
}

bool SdlAppHost::pushSyntheticEvent(const HostEvent& h) {
    using K = HostEvent::Kind;
    SDL_Event e{};
    switch (h.kind) {
        case K::MouseDown:
        case K::MouseUp:
            e.type = h.kind == K::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = h.kind == K::MouseDown ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = int(std::lround(h.x));
            e.button.y = int(std::lround(h.y));
            break;
        case K::MouseMove:
            e.type = SDL_MOUSEMOTION;
            e.motion.x = int(std::lround(h.x));
            e.motion.y = int(std::lround(h.y));
            break;
        case K::PressDown:
        case K::PressUp: {
            const bool down = h.kind == K::PressDown;
            if (h.press == Press::SecondaryButton) {
                e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.button = SDL_BUTTON_RIGHT;
                e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
                e.button.x = int(std::lround(h.x));
                e.button.y = int(std::lround(h.y));
            } else {
                e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.sym = h.press == Press::Space ? SDLK_SPACE : SDLK_ESCAPE;
            }
            break;
        }
        default:
            return false;
    }
    return SDL_PushEvent(&e) == 1;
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
            break;
        case K::FocusGained:
            app.becomeActive();
            break;
        case K::FocusLost:
            m_mouseDown = false;
            app.resignActive();
            w.cancelAllTouches();
            w.cancelAllPresses();
            break;
        case K::Hidden:
            app.enterBackground();
            break;
        case K::Shown:
            if (app.state() == ApplicationState::Background) app.enterForeground();
            break;
        case K::Resized:
            if (m_sdlWindow) syncSize();
            break;
        case K::ResizeAsked:
            // What the X server would have done, within the largest size (SDL keeps a resize
            // within the limits it was told as well).
            if (!m_sdlWindow) break;
            SDL_SetWindowSize(m_sdlWindow, int(std::min(e.x, m_largestSize.width)),
                              int(std::min(e.y, m_largestSize.height)));
            syncSize();
            break;
        // A finger on a touch screen also arrives as a mouse event unless filtered: one finger
        // must act once, so mouse events made from fingers are dropped (and fingers made from
        // the mouse, below).
        case K::MouseDown:
            if (e.fromTouch) break;
            m_mouseDown = true;
            w.touchDown(kMouseTouchId, toPoints(e.x, e.y));
            break;
        case K::MouseMove:
            if (e.fromTouch || !m_mouseDown) break;
            w.touchMove(kMouseTouchId, toPoints(e.x, e.y));
            break;
        case K::MouseUp:
            if (e.fromTouch || !m_mouseDown) break;
            m_mouseDown = false;
            w.touchUp(kMouseTouchId, toPoints(e.x, e.y));
            break;
        case K::FingerDown:
        case K::FingerMove:
        case K::FingerUp: {
            if (e.fromTouch) break;
            Size real = m_windowSize;
            Point p = toPoints(e.x * real.width, e.y * real.height);
            // Keep finger ids apart from the mouse's.
            int64_t id = e.finger >= 0 ? e.finger + 1 : e.finger - 1;
            if (id == kMouseTouchId) id = INT64_MIN;
            if (e.kind == K::FingerDown)
                w.touchDown(id, p);
            else if (e.kind == K::FingerMove)
                w.touchMove(id, p);
            else
                w.touchUp(id, p);
            break;
        }
        case K::Wheel: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            w.scrollWheel(toPoints(mx, my), -e.x * 40, -e.y * 40);
            break;
        }
        case K::Text:
            w.textInput(e.text);
            break;
        case K::Composition:
            w.textEditing(e.text);
            break;
        case K::Key:
            if (e.toggleFullscreen) {
                toggleFullscreen();
            } else if (e.leaveFullscreen) {
                if (m_fullscreen)
                    toggleFullscreen();
                else
                    w.pressBegan(e.press);
            } else if (e.paste) {
                w.textInput(Pasteboard::string());
            } else {
                w.keyPressed(e.key);
            }
            break;
        case K::PressDown:
            w.pressBegan(e.press);
            break;
        case K::PressUp:
            w.pressEnded(e.press);
            break;
        case K::None:
            break;
    }
}

bool SdlAppHost::drawable() {
    if (!m_windowSizedByDriver) return true;
    // The driver sizes what it draws into from the window's size when it next draws. Without a
    // window manager other clients' resizes come to the host (see open()); otherwise a window
    // manager that ignored the limits may have made the window too large since the last event:
    // it is put back (or not drawn into) first.
    Size size = actualWindowSize();
    if (size.width <= m_largestSize.width && size.height <= m_largestSize.height) return true;
    syncSize();
    size = actualWindowSize();
    return size.width <= m_largestSize.width && size.height <= m_largestSize.height;
}

void SdlAppHost::draw() {
    if (!drawable()) return;
    ++m_draws;
    m_viewRenderer->render(*m_window, m_window->scale(), true,
                           {m_fit.area.origin.x * m_pixelRatio, m_fit.area.origin.y * m_pixelRatio});
    if (!m_screenshot.empty()) {
        if (!graphics::saveScreenshot(m_renderer, m_screenshot))
            Log::error(format("ui: cannot save a screenshot to %s", m_screenshot.c_str()));
        m_screenshot.clear();
    }
    SDL_RenderPresent(m_renderer);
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
    while (SDL_PollEvent(&event)) {
        handleEvent(event);
        any = true;
    }
    return any;
}

void SdlAppHost::step() {
    bool changed = handlePendingEvents();
    if (RunLoop::main().runPending() > 0) changed = true;
    double now = monotonicSeconds();
    if (m_lastTick == 0) m_lastTick = now;
    m_accumulator += now - m_lastTick;
    m_lastTick = now;
    // A fixed 60 Hz tick whatever the display does; after a stall, catch up a little only.
    m_accumulator = std::min(m_accumulator, 5 * kFrameInterval);
    bool ticked = false;
    while (m_accumulator >= kFrameInterval) {
        m_accumulator -= kFrameInterval;
        Application::shared().runFrameCallbacks();
        ticked = true;
    }
    // A still screen is not drawn again 60 times a second: only after input or work on the run
    // loop (and the frame after), while something moves, and every kIdleRedrawInterval as a safety net.
    if (changed) m_quietTicks = 0;
    if (!ticked) return;
    if (Application::shared().hasDisplayFrameCallbacks() || treeIsAnimating(*m_window)) m_quietTicks = 0;
    if (m_quietTicks++ < 2 || !m_screenshot.empty() || now - m_lastDraw >= kIdleRedrawInterval) {
        m_lastDraw = now;
        draw();
    }
}

void SdlAppHost::sleep() {
    // Until the next tick however near it is: looping without sleeping through the last
    // millisecond before each tick cost a few per cent of a core.
    const double wait = kFrameInterval - m_accumulator;
    const bool still = m_quietTicks > 2 && m_screenshot.empty();
    if (!still || !m_waitsOnEvents) {
        if (wait > 0) RunLoop::main().waitForWork(wait);
        return;
    }
    // A still screen (nothing moves, nothing draws each frame) needs no tick sixty times a
    // second: it sleeps until input, posted work, the next timer or the safety redraw.
    double until = kIdleRedrawInterval - (monotonicSeconds() - m_lastDraw);
    const double timer = RunLoop::main().secondsToNextTimer();
    if (timer >= 0) until = std::min(until, timer);
    until = std::clamp(until, std::max(wait, 0.0), kIdleWait);
    SDL_WaitEventTimeout(nullptr, int(std::ceil(until * 1000)));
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
