#pragma once
// One input event as the window host understands it, after translation from SDL's (HostInput).
#include <cstdint>
#include <string>

#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace platform::ui {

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
    double x = 0, y = 0;  // points for the mouse, 0..1 for fingers, notches for the wheel (up, right positive)
    double pointerX = 0, pointerY = 0;  // the wheel: where the pointer is, in window units
    int64_t finger = 0;
    bool fromTouch = false;  // a mouse event SDL made from a finger, or a finger made from the mouse
    std::string text;
    Key key = Key::Return;
    Press press = Press::Escape;
    bool toggleFullscreen = false;  // F11, Alt+Enter
    bool leaveFullscreen = false;   // Escape
    bool paste = false;             // Ctrl+V
};

}  // namespace platform::ui
