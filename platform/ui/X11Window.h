#pragma once
// What the window host asks the X server directly, because SDL does not tell it. Each answer
// has a neutral fallback when the window is not an X11 one (another video driver).
struct SDL_Window;
union SDL_Event;

namespace platform::ui {

// Whether a window manager runs that can make a window full screen (one that announces itself
// on the root window). Without one, a full-screen request to the X server changes nothing on
// the display while SDL takes the window for display-sized. True when not on X11.
bool x11WindowManagerRuns(SDL_Window* window);

// The window's size as the X server has it; leaves `w` and `h` alone and answers false when
// it cannot tell.
bool x11WindowSize(SDL_Window* window, int* w, int* h);

// Has the X server hand this program every other client's resize of the window (as a resize
// request, read with x11ResizeRequest from SDL's window-system events, which this enables)
// instead of carrying it out; the window's position still changes as asked, and the program's
// own resizes are carried out as ever. Where a window manager runs, it decides sizes first and
// its own resizes of the window are handed over too. False when the X server refused it (another
// client has it) or the window is not an X11 one.
bool x11RedirectResizes(SDL_Window* window);

// True when `event` is a resize that another client asked for and the X server handed over
// (see x11RedirectResizes); `w` and `h` are then the size asked for.
bool x11ResizeRequest(const SDL_Event& event, int* w, int* h);

}  // namespace platform::ui
