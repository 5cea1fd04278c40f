#include "platform/ui/X11Window.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::ui {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
// The X display and window behind an SDL window, when it is an X11 one.
bool x11Handles(SDL_Window* window, Display** display, Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return *display != nullptr;
}
}  // namespace

bool x11WindowManagerRuns(SDL_Window* window) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!x11Handles(window, &display, &xwindow)) return true;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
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
    if (!x11Handles(window, &display, &xwindow) || !XGetWindowAttributes(display, xwindow, &attributes) ||
        attributes.width <= 0 || attributes.height <= 0)
        return false;
    *w = attributes.width;
    *h = attributes.height;
    return true;
}
#else
bool x11WindowManagerRuns(SDL_Window*) {
    return true;
}
bool x11WindowSize(SDL_Window*, int*, int*) {
    return false;
}
#endif

}  // namespace platform::ui
