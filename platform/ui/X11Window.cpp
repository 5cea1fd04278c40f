/*
 * Asks the X server directly, through the display and window SDL exposes for an X11 window,
 * whether a window manager announces itself, what size the window has, and to hand over other
 * clients' resizes. Each function first gets these handles from x11Handles and answers with a
 * fallback when that fails. x11RedirectResizes must run first, since it enables the SDL events
 * that x11ResizeRequest reads. Without SDL's X11 driver, stubs give the same fallbacks as a
 * non-X11 window.
 */
#include "platform/ui/X11Window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::ui {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
// The X display and window behind an SDL window, when it is an X11 one.
bool x11Handles(SDL_Window* window, Display** display, Window* xwindow) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo fails unless the caller's SDL version is filled in first.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return *display != nullptr;
}

// The X error a request caused, caught instead of reaching SDL's handler (which ends the program).
int g_trappedError = 0;
int trapError(Display*, XErrorEvent* error) {
    g_trappedError = error->error_code;
    return 0;
}
}  // namespace

bool x11WindowManagerRuns(SDL_Window* window) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!x11Handles(window, &display, &xwindow)) return true;
    // With only_if_exists set, None means no client ever named this atom, so no window manager
    // announced itself.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads at most one item of the root window's property; any type with one item counts as
    // announced.
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                    &format, &count, &after, &data) == Success &&
                 type != None && count > 0;
    if (data) XFree(data);
    return found;
}

bool x11WindowSize(SDL_Window* window, int* w, int* h) {
    Display* display = nullptr;
    Window xwindow = 0;
    XWindowAttributes attributes;
    // A zero or negative size counts as unknown, so `w` and `h` stay untouched.
    if (!x11Handles(window, &display, &xwindow) || !XGetWindowAttributes(display, xwindow, &attributes) ||
        attributes.width <= 0 || attributes.height <= 0)
        return false;
    *w = attributes.width;
    *h = attributes.height;
    return true;
}

bool x11RedirectResizes(SDL_Window* window) {
    Display* display = nullptr;
    Window xwindow = 0;
    XWindowAttributes attributes;
    if (!x11Handles(window, &display, &xwindow) || !XGetWindowAttributes(display, xwindow, &attributes)) return false;
    // Only one client at a time may take a window's resizes: the X server answers BadAccess
    // to the next.
    XSync(display, False);
    g_trappedError = 0;
    XErrorHandler previous = XSetErrorHandler(trapError);
    // Keeps the events already selected (SDL's) and adds resize redirection.
    XSelectInput(display, xwindow, attributes.your_event_mask | ResizeRedirectMask);
    // Waits for the server's answer so a BadAccess arrives while the trap is installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (g_trappedError != 0) return false;
    // Without this, SDL drops window-system events and x11ResizeRequest never sees one.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

bool x11ResizeRequest(const SDL_Event& event, int* w, int* h) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != ResizeRequest) return false;
    *w = x.xresizerequest.width;
    *h = x.xresizerequest.height;
    return true;
}
#else
bool x11WindowManagerRuns(SDL_Window*) {
    return true;
}
bool x11WindowSize(SDL_Window*, int*, int*) {
    return false;
}
bool x11RedirectResizes(SDL_Window*) {
    return false;
}
bool x11ResizeRequest(const SDL_Event&, int*, int*) {
    return false;
}
#endif

}  // namespace platform::ui
