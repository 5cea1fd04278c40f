#include "platform/ui/HostWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/graphics/SdlContext.h"
#include "platform/ui/GlProbe.h"
#include "platform/ui/X11Window.h"

namespace platform::ui {

namespace {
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

bool drawsInSoftware(const std::string& glRenderer) {
    for (const char* rasteriser : {"llvmpipe", "softpipe", "swrast"})
        if (glRenderer.find(rasteriser) != std::string::npos) return true;
    return false;
}

}  // namespace

bool HostWindow::open(const std::string& title, Size size, Renderer renderer) {
    if (!graphics::ensureSdlVideo()) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreen = driver && std::string(driver) == "offscreen";
    m_headless = offscreen || (driver && std::string(driver) == "dummy");
    // No larger than the displays show, from the start (the renderer's own limit is known only
    // once it exists).
    size = boundedWindowSize(size);
    if (Size box = displaysBox(); !m_headless && box.width > 0) size = boundedWindowSize(smallerOf(size, box));
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    m_sdlWindow.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(size.width),
                                       int(size.height), flags));
    if (!m_sdlWindow) {
        Log::error(format("ui: cannot open a window: %s", SDL_GetError()));
        return false;
    }
    m_fullscreen = false;
    // Without a display (the offscreen driver) there is nothing to accelerate.
    std::string gl;
    const auto softwareFound = [&gl] {
        Log::info(
            format("ui: the graphics driver draws with the processor (%s): SDL's software renderer "
                   "does the same for less (the setting software_renderer decides otherwise)",
                   gl.c_str()));
        gl.clear();
    };
    if (renderer == Renderer::Fitting && !offscreen) {
        // Asked of a short-lived copy of the program: a GL driver loaded here stays (its
        // libraries and threads, some 60 MB resident under Mesa), renderer destroyed or not.
        gl = probeGlRenderer();
        if (drawsInSoftware(gl)) {
            softwareFound();
            renderer = Renderer::Software;
        }
    }
    if (renderer != Renderer::Software && !offscreen) {
        m_renderer.reset(
            SDL_CreateRenderer(m_sdlWindow.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
        gl = m_renderer ? glRendererOf(m_renderer.get()) : "";
        // The copy could not tell: found here, at the cost of the driver staying.
        if (m_renderer && renderer == Renderer::Fitting && drawsInSoftware(gl)) {
            softwareFound();
            m_renderer.reset();
        }
    }
    if (!m_renderer) m_renderer.reset(SDL_CreateRenderer(m_sdlWindow.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!m_renderer) {
        Log::error(format("ui: cannot draw in the window: %s", SDL_GetError()));
        return false;
    }
    // SDL's software renderer draws into a buffer that SDL sizes from the window's events; an
    // accelerated one into what its driver sizes from the window itself.
    SDL_RendererInfo info{};
    m_windowSizedByDriver =
        !m_headless && SDL_GetRendererInfo(m_renderer.get(), &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE);
    Log::info(format("ui: renderer %s%s%s", info.name ? info.name : "?", gl.empty() ? "" : " on ", gl.c_str()));
    // No smaller than a small phone held sideways; any shape (WindowFit keeps the UI whole).
    // Told only now: an OpenGL renderer makes the window anew, without the hints given before.
    // The largest size follows in measure().
    SDL_SetWindowMinimumSize(m_sdlWindow.get(), int(kMinimumWindowSize.width), int(kMinimumWindowSize.height));
    // Without a window manager the X server resizes a window at once for any client, and the
    // driver reads the window's size when it next draws, however soon after the host looked:
    // the X server hands such resizes to the host instead (see ResizeAsked).
    if (m_windowSizedByDriver && !x11WindowManagerRuns(m_sdlWindow.get()) && !x11RedirectResizes(m_sdlWindow.get()))
        Log::info("ui: other programs can resize the window past what can be drawn (the X server gave no control)");
    SDL_SetRenderDrawBlendMode(m_renderer.get(), SDL_BLENDMODE_BLEND);
    return true;
}

Size HostWindow::actualSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_sdlWindow.get(), &w, &h);
    // SDL's own record can be off by the display's size after a full-screen request nobody
    // carried out; the X server knows what is on the display.
    x11WindowSize(m_sdlWindow.get(), &w, &h);
    return {double(w), double(h)};
}

bool HostWindow::measure() {
    Size size = actualSize();
    int sw = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(m_sdlWindow.get(), &sw, nullptr);
    SDL_GetRendererOutputSize(m_renderer.get(), &pw, &ph);
    if (size.width <= 0 || size.height <= 0) return false;
    // Drawable pixels per window unit (a high-density display gives more than one).
    m_pixelRatio = sw > 0 && pw > 0 ? double(pw) / sw : 1.0;
    keepWithinLimits(size);
    m_size = size;
    m_fit = fitWindow(size);
    return true;
}

void HostWindow::keepWithinLimits(Size& size) {
    // A window larger than the renderer can draw ends inside the graphics driver (an OpenGL
    // one crashed after a 32767-unit window was made small again); one larger than every
    // display shows nothing more, at the cost of its pixels.
    Size largest = kMaximumWindowSize;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(m_renderer.get(), &info) == 0) {
        if (info.max_texture_width > 0) largest.width = std::floor(info.max_texture_width / m_pixelRatio);
        if (info.max_texture_height > 0) largest.height = std::floor(info.max_texture_height / m_pixelRatio);
    }
    if (Size box = displaysBox(); !m_headless && box.width > 0) largest = smallerOf(largest, box);
    largest = {std::max(largest.width, kMinimumWindowSize.width), std::max(largest.height, kMinimumWindowSize.height)};
    if (largest != m_largestSize) {
        m_largestSize = largest;
        SDL_SetWindowMaximumSize(m_sdlWindow.get(), int(largest.width), int(largest.height));
    }
    // A full-screen window is the display's size, which the window manager sets.
    if (m_fullscreen && !m_ownFullscreen) return;
    if (size.width <= largest.width && size.height <= largest.height) return;
    // Without a window manager the X server gives a window whatever size a client asks for.
    Log::info(format("ui: the window is kept at %gx%g, the largest that can be drawn (was %gx%g)",
                     std::min(size.width, largest.width), std::min(size.height, largest.height), size.width,
                     size.height));
    SDL_SetWindowSize(m_sdlWindow.get(), int(std::min(size.width, largest.width)),
                      int(std::min(size.height, largest.height)));
    size = actualSize();
}

bool HostWindow::fitsLimits() const {
    if (!m_windowSizedByDriver) return true;
    Size size = actualSize();
    return size.width <= m_largestSize.width && size.height <= m_largestSize.height;
}

void HostWindow::resizeAsked(double width, double height) {
    // What the X server would have done, within the largest size (SDL keeps a resize within
    // the limits it was told as well).
    SDL_SetWindowSize(m_sdlWindow.get(), int(std::min(width, m_largestSize.width)),
                      int(std::min(height, m_largestSize.height)));
}

bool HostWindow::isHidden() const {
    return m_sdlWindow && (SDL_GetWindowFlags(m_sdlWindow.get()) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

void HostWindow::setTitle(const std::string& title) {
    SDL_SetWindowTitle(m_sdlWindow.get(), title.c_str());
}

bool HostWindow::setFullscreen(bool on) {
    if (!m_sdlWindow || on == m_fullscreen) return false;
    if (on) {
        SDL_GetWindowPosition(m_sdlWindow.get(), &m_windowed.x, &m_windowed.y);
        SDL_GetWindowSize(m_sdlWindow.get(), &m_windowed.w, &m_windowed.h);
        m_ownFullscreen = !x11WindowManagerRuns(m_sdlWindow.get());
        if (m_ownFullscreen) {
            // Nobody else will do it: cover the display the window is on, without a border.
            SDL_Rect display{0, 0, 0, 0};
            int index = SDL_GetWindowDisplayIndex(m_sdlWindow.get());
            if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &display) != 0 || display.w <= 0) {
                Log::error(format("ui: cannot find the display's size: %s", SDL_GetError()));
                return false;
            }
            SDL_SetWindowBordered(m_sdlWindow.get(), SDL_FALSE);
            SDL_SetWindowPosition(m_sdlWindow.get(), display.x, display.y);
            SDL_SetWindowSize(m_sdlWindow.get(), display.w, display.h);
            SDL_RaiseWindow(m_sdlWindow.get());
        } else if (SDL_SetWindowFullscreen(m_sdlWindow.get(), SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            Log::error(format("ui: cannot go full screen: %s", SDL_GetError()));
            return false;
        }
    } else if (m_ownFullscreen) {
        SDL_SetWindowSize(m_sdlWindow.get(), m_windowed.w, m_windowed.h);
        SDL_SetWindowPosition(m_sdlWindow.get(), m_windowed.x, m_windowed.y);
        SDL_SetWindowBordered(m_sdlWindow.get(), SDL_TRUE);
    } else {
        SDL_SetWindowFullscreen(m_sdlWindow.get(), 0);
    }
    m_fullscreen = on;
    return true;
}

}  // namespace platform::ui
