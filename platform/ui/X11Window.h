#pragma once
// What the window host asks the X server directly, because SDL does not tell it. Each answer
// has a neutral fallback when the window is not an X11 one (another video driver).
struct SDL_Window;

namespace platform::ui {

// Whether a window manager runs that can make a window full screen (one that announces itself
// on the root window). Without one, a full-screen request to the X server changes nothing on
// the display while SDL takes the window for display-sized. True when not on X11.
bool x11WindowManagerRuns(SDL_Window* window);

// The window's size as the X server has it; leaves `w` and `h` alone and answers false when
// it cannot tell.
bool x11WindowSize(SDL_Window* window, int* w, int* h);

}  // namespace platform::ui
