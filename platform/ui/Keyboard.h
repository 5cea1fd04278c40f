#pragma once
// The on-screen keyboard stand-in. A desktop has a real keyboard, but screens are written for
// one that covers the bottom of the screen: when a text field takes focus the keyboard posts
// will-show at once and did-show after its animation, with its frame and duration; when focus
// leaves text entry it posts will-hide and did-hide. The window shows a panel where it sits.
#include <cstdint>

#include "platform/foundation/Geometry.h"

namespace platform::ui {

class View;
class Window;

inline constexpr const char* kKeyboardWillShowNotification = "KeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "KeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "KeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "KeyboardDidHideNotification";

// The object of the four notifications.
struct KeyboardInfo {
    Rect frameEnd;        // where the keyboard ends, window points
    double duration = 0;  // seconds of its animation
};

class Keyboard {
public:
    static Keyboard& shared();

    // Height in points (setting "keyboard_height", default 162) and animation length
    // (setting "keyboard_duration", default 0.25 s).
    double height() const;
    double duration() const;
    bool isShowing() const { return m_showing; }

    // Called by text inputs as they gain and lose focus.
    void inputBegan(View* field);
    void inputEnded(View* field);
    // Called by a window whose size changed. A keyboard that shows moves to its new bottom
    // edge at once and, as a turning device's keyboard does, says so by will-hide, will-show
    // and did-show (no animation), so that screens shift for the new size.
    void windowResized(Window& window);

    void resetForTesting();

private:
    Keyboard() = default;
    void show(View* field);
    void hide();
    bool m_showing = false;
    uint64_t m_pendingTimer = 0;
};

}  // namespace platform::ui
