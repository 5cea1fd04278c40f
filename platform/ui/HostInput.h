#pragma once
// The window host's input: SDL's events translated into HostEvents, and those delivered to the
// view window as touches (the mouse as one finger, each touch-screen finger, never one finger
// twice), wheel scrolls, presses, keys and text, through where the canvas is shown (window units
// to the canvas's points).
#include "platform/ui/HostEvent.h"
#include "platform/ui/WindowFit.h"

union SDL_Event;

namespace platform::ui {

class Window;

class HostInput {
public:
    static HostEvent translate(const SDL_Event& event);
    // Puts the SDL event that `event` stands for on SDL's queue. Mouse events and presses
    // (Space, Escape, the right button) only; false for another kind or when SDL refuses it.
    static bool pushSyntheticEvent(const HostEvent& event);

    // Hands an input event to `window`, whose canvas is shown in a window of `windowSize` units
    // as `shown` says. False for an event that is not input (life cycle, window changes, full
    // screen).
    bool deliver(const HostEvent& event, Window& window, const ShownCanvas& shown, Size windowSize);
    // Focus left the window: a held button is let go without an up (the window ends the touch).
    void focusLost() { m_mouseDown = false; }

private:
    bool m_mouseDown = false;
};

}  // namespace platform::ui
