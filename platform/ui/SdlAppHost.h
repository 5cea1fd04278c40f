#pragma once
// The app's desktop window and event loop over SDL: one resizable window whose UI is fitted
// to it by one uniform scale (WindowFit) and kept within what can be drawn, with a full-screen
// toggle (F11 or Alt+Enter), a quit key (Ctrl+Q, as closing the window), touches from the mouse
// (as one finger) and from touch screens (each finger, never also as a mouse), text input with
// the input method, life-cycle changes from window focus and visibility, the run loop's tasks
// and timers, the frame callbacks at a fixed 60 Hz, and drawing of the view tree.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/Window.h"
#include "platform/ui/WindowFit.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace platform::graphics {
class ViewRenderer;
}

namespace platform::ui {

// One input event as the host understands it, after translation from SDL's.
struct HostEvent {
    enum class Kind {
        Quit,
        FocusGained,
        FocusLost,
        Hidden,
        Shown,
        Resized,
        ResizeAsked,  // another program asked for the window's size x × y (see SdlAppHost::open)
        MouseDown,
        MouseMove,
        MouseUp,  // left button only
        FingerDown,
        FingerMove,
        FingerUp,  // x, y normalised to 0..1
        Wheel,
        Text,
        Composition,
        Key,
        PressDown,
        PressUp,  // space, the right mouse button, Escape (see `press`)
        None
    };
    Kind kind = Kind::None;
    double x = 0, y = 0;  // points for the mouse, 0..1 for fingers, steps for the wheel
    int64_t finger = 0;
    bool fromTouch = false;  // a mouse event SDL made from a finger, or a finger made from the mouse
    std::string text;
    Key key = Key::Return;
    Press press = Press::Escape;
    bool toggleFullscreen = false;  // F11, Alt+Enter
    bool leaveFullscreen = false;   // Escape
    bool paste = false;             // Ctrl+V
};

class SdlAppHost : public TextInputHost {
public:
    struct Options {
        std::string title = "coiltrek";
        Size size{1136, 640};  // points
        bool fullscreen = false;
        bool softwareRenderer = false;  // also chosen by the setting "software_renderer"
    };

    explicit SdlAppHost(Options options);
    ~SdlAppHost() override;
    SdlAppHost(const SdlAppHost&) = delete;
    SdlAppHost& operator=(const SdlAppHost&) = delete;

    // Creates the SDL window, its renderer and the view window (made key). False, with a log
    // line, when SDL cannot give a window. With an accelerated renderer and no window manager,
    // other programs' resizes of the window come to the host, which carries them out within the
    // largest size (its driver would meet a larger window before the host could put it back).
    bool open();
    Window& window() { return *m_window; }
    SDL_Renderer* renderer() const { return m_renderer; }

    // Runs until Application::quit(); returns the exit status.
    int run();
    // One pass of the loop: pending events, due work, the frame ticks that are due, drawing.
    void step();
    // Only the first part of a pass: every event waiting on SDL's queue (tests that run the
    // frame ticks themselves). True when there was any.
    bool handlePendingEvents();
    // Feeds one SDL event.
    void handleEvent(const SDL_Event& event);
    // Acts on one translated event.
    void handleInput(const HostEvent& event);
    static HostEvent translate(const SDL_Event& event);
    // Synthetic input (tests, automation): puts the SDL event that `event` stands for on SDL's
    // queue, where step() reads it like any other. Mouse events and presses (Space, Escape,
    // the right button) only; false for another kind or when SDL refuses it.
    static bool pushSyntheticEvent(const HostEvent& event);
    // Draws the view tree now and shows it (not while the window is larger than can be drawn).
    void draw();
    // How many times the view tree was drawn.
    uint64_t drawCount() const { return m_draws; }

    void toggleFullscreen();
    // Full screen with a window manager is the desktop-sized full screen it grants; without
    // one the host makes the window borderless and display-sized itself, and puts it back.
    void setFullscreen(bool on);
    bool isFullscreen() const { return m_fullscreen; }
    // How the UI canvas lies in the window now.
    const WindowFit& fit() const { return m_fit; }
    // The largest the window may be, in window units: what the renderer can draw (its largest
    // texture; the software renderer names none and is bounded by kMaximumWindowSize) and, on
    // a display, no more than the displays cover together. The window manager is told it, and
    // a window made larger anyway is put back.
    Size largestWindowSize() const { return m_largestSize; }
    // Saves the next drawn frame as PNG.
    void requestScreenshot(std::filesystem::path path) { m_screenshot = std::move(path); }

    void startTextInput(Rect area) override;
    void stopTextInput() override;

    static constexpr double kFrameInterval = 1.0 / 60.0;
    // How often a still screen is drawn again anyway. Every change the host can know of (input,
    // the window shown again, run-loop work, frame callbacks, animations) draws at once; this
    // is only a safety net, and each draw of a still menu costs as much as a moving one.
    static constexpr double kIdleRedrawInterval = 2.0;
    // The longest a still screen sleeps between looks at the frame callbacks (those that only
    // watch, as the screenshot signal's) when nothing else wakes it.
    static constexpr double kIdleWait = 0.25;

private:
    Point toPoints(double x, double y) const;
    // The window's real size in window units (what is on the display, even where SDL's idea
    // of it is off, as in full screen without a window manager).
    Size actualWindowSize() const;
    void syncSize();
    // Tells the window manager the size limits (again when they changed) and puts a window
    // larger than the largest back; `size` becomes the window's size then.
    void keepWithinLimits(Size& size);
    // False when the window is larger than can be drawn and cannot be put back now.
    bool drawable();
    void updateTitle();
    // Sleeps until the next frame tick, or on a still screen until something happens.
    void sleep();

    Options m_options;
    SDL_Window* m_sdlWindow = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::shared_ptr<Window> m_window;
    std::unique_ptr<graphics::ViewRenderer> m_viewRenderer;
    bool m_fullscreen = false;
    WindowFit m_fit;
    Size m_windowSize;
    struct {
        int x = 0, y = 0, w = 0, h = 0;
    } m_windowed;                  // where the window was before full screen
    bool m_ownFullscreen = false;  // full screen made by the host (no window manager)
    double m_pixelRatio = 1;       // drawable pixels per window unit
    bool m_mouseDown = false;
    bool m_headless = false;             // the offscreen or dummy video driver: no display
    bool m_waitsOnEvents = false;        // the video driver wakes a wait for events (not headless)
    Size m_largestSize;                  // the limit last told to the window manager
    bool m_windowSizedByDriver = false;  // the renderer's driver sizes its buffer from the window
    double m_lastTick = 0;
    double m_accumulator = 0;
    double m_lastDraw = 0;
    int m_quietTicks = 0;
    uint64_t m_draws = 0;  // ticks since the screen last had a reason to change
    std::filesystem::path m_screenshot;
};

}  // namespace platform::ui
