#include "platform/ui/SdlAppHost.h"

#include <SDL.h>

#include <chrono>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/SdlContext.h"
#include "platform/graphics/ViewRenderer.h"
#include "platform/ui/Application.h"

namespace platform::ui {

namespace {
double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

SdlAppHost::SdlAppHost(Options options) : m_options(std::move(options)) {}

SdlAppHost::~SdlAppHost() {
    if (m_window) m_window->setTextInputHost(nullptr);
    m_viewRenderer.reset();
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_sdlWindow) SDL_DestroyWindow(m_sdlWindow);
}

bool SdlAppHost::open() {
    if (!graphics::ensureSdlVideo()) return false;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (m_options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_sdlWindow = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   int(m_options.size.width), int(m_options.size.height), flags);
    if (!m_sdlWindow) {
        Log::error(format("ui: cannot open a window: %s", SDL_GetError()));
        return false;
    }
    // A landscape game: never narrower than it is tall.
    SDL_SetWindowMinimumSize(m_sdlWindow, 480, 320);
    m_fullscreen = m_options.fullscreen;
    bool software = m_options.softwareRenderer || Settings::boolean("software_renderer", false);
    if (!software)
        m_renderer = SDL_CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!m_renderer) m_renderer = SDL_CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) {
        Log::error(format("ui: cannot draw in the window: %s", SDL_GetError()));
        return false;
    }
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    m_viewRenderer = std::make_unique<graphics::ViewRenderer>(m_renderer);
    m_window = std::make_shared<Window>(m_options.size, 1.0);
    m_window->setTextInputHost(this);
    m_window->makeKeyAndVisible();
    syncSize();
    SDL_StopTextInput();
    Application::shared().onBadgeChanged = [this](int64_t) { updateTitle(); };
    return true;
}

void SdlAppHost::syncSize() {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(m_sdlWindow, &w, &h);
    SDL_GetRendererOutputSize(m_renderer, &pw, &ph);
    if (w <= 0 || h <= 0) return;
    m_window->setScale(pw > 0 ? double(pw) / w : 1.0);
    if (m_window->size() != Size{double(w), double(h)}) m_window->resize({double(w), double(h)});
}

void SdlAppHost::updateTitle() {
    if (!m_sdlWindow) return;
    int64_t badge = Application::shared().iconBadgeNumber();
    std::string title = m_options.title;
    if (badge > 0) title += format(" (%lld)", static_cast<long long>(badge));
    SDL_SetWindowTitle(m_sdlWindow, title.c_str());
}

Point SdlAppHost::toPoints(int x, int y) const {
    return {double(x), double(y)};
}

void SdlAppHost::toggleFullscreen() {
    if (!m_sdlWindow) return;
    m_fullscreen = !m_fullscreen;
    SDL_SetWindowFullscreen(m_sdlWindow, m_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    syncSize();
}

void SdlAppHost::startTextInput(Rect area) {
    SDL_Rect r{int(area.origin.x), int(area.origin.y), int(area.size.width), int(area.size.height)};
    SDL_SetTextInputRect(&r);
    SDL_StartTextInput();
}

void SdlAppHost::stopTextInput() {
    SDL_StopTextInput();
}

void SdlAppHost::handleEvent(const SDL_Event& e) {
    Window& w = *m_window;
    Application& app = Application::shared();
    switch (e.type) {
        case SDL_QUIT:
            app.quit(0);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    app.becomeActive();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    m_mouseDown = false;
                    app.resignActive();
                    w.cancelAllTouches();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    app.enterBackground();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (app.state() == ApplicationState::Background) app.enterForeground();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    syncSize();
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as mouse events unless filtered: one finger must not act twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            m_mouseDown = true;
            w.touchDown(kMouseTouchId, toPoints(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !m_mouseDown) break;
            w.touchMove(kMouseTouchId, toPoints(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !m_mouseDown) break;
            m_mouseDown = false;
            w.touchUp(kMouseTouchId, toPoints(e.button.x, e.button.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Mouse clicks may come back as synthetic fingers; those belong to the mouse path.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            Point p{e.tfinger.x * w.size().width, e.tfinger.y * w.size().height};
            // Finger ids are small and could meet the mouse's id; keep them apart.
            int64_t id = int64_t(e.tfinger.fingerId) + 1;
            if (id == kMouseTouchId) id = INT64_MIN;
            if (e.type == SDL_FINGERDOWN)
                w.touchDown(id, p);
            else if (e.type == SDL_FINGERMOTION)
                w.touchMove(id, p);
            else
                w.touchUp(id, p);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            double sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            w.scrollWheel(toPoints(mx, my), -e.wheel.preciseX * 40 * sign, -e.wheel.preciseY * 40 * sign);
            break;
        }
        case SDL_TEXTINPUT:
            w.textInput(e.text.text);
            break;
        case SDL_TEXTEDITING:
            w.textEditing(e.edit.text);
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode key = e.key.keysym.sym;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            if (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER))) {
                if (!e.key.repeat) toggleFullscreen();
            } else if (key == SDLK_ESCAPE && m_fullscreen) {
                toggleFullscreen();
            } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                w.keyPressed(Key::Return);
            } else if (key == SDLK_BACKSPACE) {
                w.keyPressed(Key::Backspace);
            } else if (ctrl && key == SDLK_v) {
                w.textInput(Pasteboard::string());
            }
            break;
        }
        default:
            break;
    }
}

void SdlAppHost::draw() {
    m_viewRenderer->render(*m_window, m_window->scale());
    if (!m_screenshot.empty()) {
        if (!graphics::saveScreenshot(m_renderer, m_screenshot))
            Log::error(format("ui: cannot save a screenshot to %s", m_screenshot.c_str()));
        m_screenshot.clear();
    }
    SDL_RenderPresent(m_renderer);
}

void SdlAppHost::step() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
    RunLoop::main().runPending();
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
    if (ticked) draw();
}

int SdlAppHost::run() {
    if (!m_window) return 1;
    Application& app = Application::shared();
    while (!app.quitRequested() && !RunLoop::main().quitRequested()) {
        step();
        double wait = kFrameInterval - m_accumulator;
        if (wait > 0.001) RunLoop::main().waitForWork(wait);
    }
    app.terminate();
    return app.exitStatus();
}

}  // namespace platform::ui
