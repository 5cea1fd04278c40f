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

#include "platform/ui/FramePacer.h"
#include "platform/ui/HostEvent.h"
#include "platform/ui/HostInput.h"
#include "platform/ui/HostWindow.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowFit.h"
#include "platform/ui/render/LiveResize.h"

struct SDL_Renderer;
union SDL_Event;

namespace platform::graphics {
class ViewRenderer;
}

namespace platform::ui {

class SdlAppHost : public TextInputHost {
public:
    struct Options {
        std::string title = "coiltrek";
        Size size{1136, 640};  // points
        bool fullscreen = false;
        // Also chosen by the setting "software_renderer", which when given decides either way;
        // without it the graphics driver draws unless it too draws with the processor.
        bool softwareRenderer = false;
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
    SDL_Renderer* renderer() const { return m_hostWindow.renderer(); }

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
    static HostEvent translate(const SDL_Event& event) { return HostInput::translate(event); }
    // Synthetic input (tests, automation): puts the SDL event that `event` stands for on SDL's
    // queue, where step() reads it like any other. Mouse events and presses (Space, Escape,
    // the right button) only; false for another kind or when SDL refuses it.
    static bool pushSyntheticEvent(const HostEvent& event) { return HostInput::pushSyntheticEvent(event); }
    // Draws the view tree now and shows it (not while the window is larger than can be drawn).
    void draw();
    // How many times the view tree was drawn.
    uint64_t drawCount() const { return m_draws; }

    void toggleFullscreen();
    // Full screen with a window manager is the desktop-sized full screen it grants; without
    // one the host makes the window borderless and display-sized itself, and puts it back.
    void setFullscreen(bool on);
    bool isFullscreen() const { return m_hostWindow.isFullscreen(); }
    // How the UI canvas lies in the window now.
    const WindowFit& fit() const { return m_hostWindow.fit(); }
    // Where the canvas drawn is shown: as the fit says, but for a frame held through a live
    // resize, whose canvas keeps the layout it began with, stretched over the fit's area.
    ShownCanvas shownCanvas() const;
    // The largest the window may be, in window units: what the renderer can draw (its largest
    // texture; the software renderer names none and is bounded by kMaximumWindowSize) and, on
    // a display, no more than the displays cover together. The window manager is told it, and
    // a window made larger anyway is put back.
    Size largestWindowSize() const { return m_hostWindow.largestSize(); }
    // Saves the next drawn frame as PNG.
    void requestScreenshot(std::filesystem::path path) { m_screenshot = std::move(path); }

    void startTextInput(Rect area) override;
    void stopTextInput() override;

    static constexpr double kFrameInterval = FramePacer::kFrameInterval;
    static constexpr double kIdleRedrawInterval = FramePacer::kIdleRedrawInterval;
    static constexpr double kIdleWait = FramePacer::kIdleWait;

private:
    // Measures the window again and lays the view window out for it.
    void syncSize();
    // Lays the view window out for the window's fit now.
    void applyFit();
    // False when the window is larger than can be drawn and cannot be put back now.
    bool drawable();
    void updateTitle();
    // Sleeps until the next frame tick, or on a still screen until something happens.
    void sleep();

    Options m_options;
    HostWindow m_hostWindow;
    HostInput m_input;
    FramePacer m_pacer;
    std::shared_ptr<Window> m_window;
    std::unique_ptr<graphics::ViewRenderer> m_viewRenderer;
    graphics::LiveResize m_liveResize;
    bool m_waitsOnEvents = false;  // the video driver wakes a wait for events (not headless)
    uint64_t m_draws = 0;
    std::filesystem::path m_screenshot;
};

}  // namespace platform::ui
