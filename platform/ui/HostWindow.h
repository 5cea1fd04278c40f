#pragma once
// The window host's SDL window and its renderer: opening them, the window's real size and how
// the UI canvas fits it, the size limits (the smallest a small phone held sideways, the largest
// what the renderer can draw and the displays show) told to the window manager and kept, with
// resizes by other programs handed to it by the X server where none runs, and full screen with
// or without a window manager.
#include <string>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/SdlHandles.h"
#include "platform/ui/WindowFit.h"

struct SDL_Window;
struct SDL_Renderer;

namespace platform::ui {

class HostWindow {
public:
    HostWindow() = default;
    ~HostWindow() = default;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    enum class Renderer {
        Software,     // SDL's own, drawing with the processor
        Accelerated,  // the graphics driver's, whatever draws behind it
        Fitting,      // the graphics driver's, unless it too draws with the processor
    };
    // Opens the window (within the limits) and its renderer: SDL's software one when asked for
    // or without a display, else an accelerated one where SDL has it. `Fitting` takes SDL's
    // software renderer where the only GL found is a software rasteriser (Mesa's llvmpipe,
    // softpipe or swrast), which costs several times as much processor time for the same
    // frames. Logs which renderer draws. False, with a log line, when SDL gives no window or
    // renderer.
    bool open(const std::string& title, Size size, Renderer renderer);
    SDL_Window* sdlWindow() const { return m_sdlWindow.get(); }
    SDL_Renderer* renderer() const { return m_renderer.get(); }
    // The offscreen or dummy video driver: no display.
    bool headless() const { return m_headless; }

    // Measures the window again: its real size (put back within the limits when larger), the
    // drawable pixels per window unit and the canvas's fit. False when the window tells no size
    // (nothing changed then).
    bool measure();
    Size size() const { return m_size; }
    const WindowFit& fit() const { return m_fit; }
    double pixelRatio() const { return m_pixelRatio; }
    // See SdlAppHost::largestWindowSize.
    Size largestSize() const { return m_largestSize; }
    // False when the window is larger now than can be drawn, as a window manager that ignored
    // the limits may have made it since the last event. Only an accelerated renderer's driver
    // sizes what it draws into from the window itself when it draws; SDL's software one from
    // the window's events, which the host has seen.
    bool fitsLimits() const;
    // Carries out a resize another program asked for (ResizeAsked), within the largest size.
    void resizeAsked(double width, double height);

    // False when nothing changed (already so, or the request failed, logged).
    bool setFullscreen(bool on);
    bool isFullscreen() const { return m_fullscreen; }
    // Minimised or hidden now (as the latest window events say, whatever events still wait).
    bool isHidden() const;
    void setTitle(const std::string& title);

private:
    // The window's real size in window units (what is on the display, even where SDL's idea
    // of it is off, as in full screen without a window manager).
    Size actualSize() const;
    // Tells the window manager the size limits (again when they changed) and puts a window
    // larger than the largest back; `size` becomes the window's size then.
    void keepWithinLimits(Size& size);

    graphics::UniqueWindow m_sdlWindow;
    graphics::UniqueRenderer m_renderer;  // goes before its window
    bool m_headless = false;
    bool m_fullscreen = false;
    bool m_ownFullscreen = false;  // full screen made by the host (no window manager)
    struct {
        int x = 0, y = 0, w = 0, h = 0;
    } m_windowed;  // where the window was before full screen
    WindowFit m_fit;
    Size m_size;
    double m_pixelRatio = 1;             // drawable pixels per window unit
    Size m_largestSize;                  // the limit last told to the window manager
    bool m_windowSizedByDriver = false;  // the renderer's driver sizes its buffer from the window
};

}  // namespace platform::ui
