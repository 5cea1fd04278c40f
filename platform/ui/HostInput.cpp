/*
 * Translates SDL events into HostEvents, builds SDL events back from some HostEvents to push into
 * SDL's queue, and delivers HostEvents to a Window as touches, scrolls, text, key presses and
 * presses. translate() keeps only the left mouse button and fingers as pointer input, turns the
 * right button, Space and Escape into presses, and marks the keys that quit, toggle or leave full
 * screen. deliver() drops mouse events made from fingers and fingers made from the mouse, so that
 * one finger acts once, and follows whether the left button is held.
 */
#include "platform/ui/HostInput.h"

#include <SDL.h>

#include <climits>
#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/X11Window.h"

namespace platform::ui {

HostEvent HostInput::translate(const SDL_Event& e) {
    using K = HostEvent::Kind;
    // Starts as Kind::None: any event not matched below comes back as None.
    HostEvent out;
    switch (e.type) {
        case SDL_QUIT:
            out.kind = K::Quit;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.kind = K::FocusGained;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out.kind = K::FocusLost;
                    break;
                // A minimised window counts as hidden and a restored one as shown.
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    out.kind = K::Hidden;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    out.kind = K::Shown;
                    break;
                // Both size events map to Resized, so one resize may yield two Resized events.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    out.kind = K::Resized;
                    break;
                // The window manager's close button (SDL also sends a quit for the last window,
                // unless asked not to).
                case SDL_WINDOWEVENT_CLOSE:
                    out.kind = K::Quit;
                    break;
                default:
                    break;
            }
            break;
        case SDL_SYSWMEVENT:
            // Only an X11 resize request fills w and h; any other system window event stays None.
            if (int w = 0, h = 0; x11ResizeRequest(e, &w, &h)) {
                out.kind = K::ResizeAsked;
                out.x = w;
                out.y = h;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Only a right button from the real mouse becomes a press; one made from touch falls
            // through and, not being the left button, is dropped.
            if (e.button.button == SDL_BUTTON_RIGHT && e.button.which != SDL_TOUCH_MOUSEID) {
                out.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::PressDown : K::PressUp;
                out.press = Press::SecondaryButton;
                break;
            }
            // The middle and any other buttons come back as None.
            if (e.button.button != SDL_BUTTON_LEFT) break;
            out.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp;
            out.x = e.button.x;
            out.y = e.button.y;
            // Marked so that deliver() drops it; the finger itself arrives as a finger event.
            out.fromTouch = e.button.which == SDL_TOUCH_MOUSEID;
            break;
        case SDL_MOUSEMOTION:
            out.kind = K::MouseMove;
            out.x = e.motion.x;
            out.y = e.motion.y;
            out.fromTouch = e.motion.which == SDL_TOUCH_MOUSEID;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            out.kind = e.type == SDL_FINGERDOWN     ? K::FingerDown
                       : e.type == SDL_FINGERMOTION ? K::FingerMove
                                                    : K::FingerUp;
            out.x = e.tfinger.x;
            out.y = e.tfinger.y;
            // The id is kept as SDL gives it here; deliver() shifts it away from the mouse's id.
            out.finger = int64_t(e.tfinger.fingerId);
            // deliver() drops these, since the mouse already acts through its own events.
            out.fromTouch = e.tfinger.touchId == SDL_MOUSE_TOUCHID;  // made from the mouse
            break;
        case SDL_MOUSEWHEEL: {
            // A flipped wheel reports inverted values; the -1 restores up and right as positive.
            double sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            out.kind = K::Wheel;
            out.x = e.wheel.preciseX * sign;
            out.y = e.wheel.preciseY * sign;
            out.pointerX = e.wheel.mouseX;
            out.pointerY = e.wheel.mouseY;
            break;
        }
        case SDL_KEYUP:
            // Only Space and Escape releases matter; the release of any other key stays None.
            if (e.key.keysym.sym == SDLK_SPACE || e.key.keysym.sym == SDLK_ESCAPE) {
                out.kind = K::PressUp;
                out.press = e.key.keysym.sym == SDLK_SPACE ? Press::Space : Press::Escape;
            }
            break;
        case SDL_TEXTINPUT:
            out.kind = K::Text;
            out.text = e.text.text;
            break;
        case SDL_TEXTEDITING:
            out.kind = K::Composition;
            out.text = e.edit.text;
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode key = e.key.keysym.sym;
            bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
            // A key event by default; the branches below turn it into Quit, a press or None.
            out.kind = K::Key;
            // Checked first, so Ctrl+Q quits even with Alt or other modifiers held.
            if (ctrl && key == SDLK_q) {
                // The desktop's quit key: the game has no quit control of its own, and without a
                // window manager nothing else closes the window.
                out.kind = K::Quit;
            } else if (key == SDLK_F11 || (alt && enter)) {
                if (e.key.repeat)
                    out.kind = K::None;  // a held key toggles once
                else
                    out.toggleFullscreen = true;
            } else if (key == SDLK_ESCAPE) {
                // Full screen: Escape leaves it. Otherwise it goes to the top screen.
                if (e.key.repeat) {
                    out.kind = K::None;
                } else {
                    // The kind stays Key, with leaveFullscreen and the press both set; the
                    // matching release comes from the SDL_KEYUP case as a PressUp.
                    out.leaveFullscreen = true;
                    out.press = Press::Escape;
                }
            } else if (key == SDLK_SPACE) {
                // Only the first Space down is a press; its repeats are None, and its release
                // becomes a PressUp in the SDL_KEYUP case.
                out.kind = e.key.repeat ? K::None : K::PressDown;
                out.press = Press::Space;
            } else if (enter) {
                // Return and keypad Enter reach here only without Alt, which was caught above.
                out.key = Key::Return;
            } else if (key == SDLK_BACKSPACE) {
                out.key = Key::Backspace;
            } else if (ctrl && key == SDLK_v) {
                // The kind stays Key; deliver() then inserts the pasteboard's string as text
                // instead of pressing a key.
                out.paste = true;
            } else {
                // Every other key, letters included, is None: typed characters reach the window
                // only as Text events from SDL_TEXTINPUT.
                out.kind = K::None;
            }
            break;
        }
        default:
            break;
    }
    return out;
}

bool HostInput::pushSyntheticEvent(const HostEvent& h) {
    using K = HostEvent::Kind;
    // Zeroed, so every field not set below (window id, modifiers, which) stays 0.
    SDL_Event e{};
    switch (h.kind) {
        case K::MouseDown:
        case K::MouseUp:
            e.type = h.kind == K::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = h.kind == K::MouseDown ? SDL_PRESSED : SDL_RELEASED;
            // SDL's button coordinates are integers, so points are rounded half away from zero:
            // 12.5 becomes 13.
            e.button.x = int(std::lround(h.x));
            e.button.y = int(std::lround(h.y));
            break;
        case K::MouseMove:
            e.type = SDL_MOUSEMOTION;
            e.motion.x = int(std::lround(h.x));
            e.motion.y = int(std::lround(h.y));
            break;
        case K::PressDown:
        case K::PressUp: {
            const bool down = h.kind == K::PressDown;
            // translate() makes a secondary press from the right button, so it goes back as one at
            // h.x, h.y; other presses go back as keys.
            if (h.press == Press::SecondaryButton) {
                e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.button = SDL_BUTTON_RIGHT;
                e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
                e.button.x = int(std::lround(h.x));
                e.button.y = int(std::lround(h.y));
            } else {
                e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
                // Any press other than Space is sent as Escape.
                e.key.keysym.sym = h.press == Press::Space ? SDLK_SPACE : SDLK_ESCAPE;
            }
            break;
        }
        default:
            // Kinds with no SDL form push nothing and report false.
            return false;
    }
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error; only the first counts as pushed.
    return SDL_PushEvent(&e) == 1;
}

bool HostInput::deliver(const HostEvent& e, Window& w, const ShownCanvas& shown, Size windowSize) {
    using K = HostEvent::Kind;
    // Every position goes through shown.toPoints before it reaches the window.
    auto toPoints = [&](double x, double y) { return shown.toPoints({x, y}); };
    switch (e.kind) {
        // A finger on a touch screen also arrives as a mouse event unless filtered: one finger
        // must act once, so mouse events made from fingers are dropped (and fingers made from
        // the mouse, below).
        case K::MouseDown:
            if (e.fromTouch) break;
            // m_mouseDown lets moves and the release through only while the left button is held,
            // so hovering sends no touches and a stray release is ignored.
            m_mouseDown = true;
            w.touchDown(kMouseTouchId, toPoints(e.x, e.y));
            break;
        case K::MouseMove:
            if (e.fromTouch || !m_mouseDown) break;
            w.touchMove(kMouseTouchId, toPoints(e.x, e.y));
            break;
        case K::MouseUp:
            if (e.fromTouch || !m_mouseDown) break;
            m_mouseDown = false;
            w.touchUp(kMouseTouchId, toPoints(e.x, e.y));
            break;
        case K::FingerDown:
        case K::FingerMove:
        case K::FingerUp: {
            if (e.fromTouch) break;
            // Fingers come normalised, so they are scaled by the window size first: x 0.5 in an
            // 800-unit-wide window is 400 before conversion to points.
            Point p = toPoints(e.x * windowSize.width, e.y * windowSize.height);
            // Keep finger ids apart from the mouse's.
            int64_t id = e.finger >= 0 ? e.finger + 1 : e.finger - 1;
            // Shifting one step away from zero never yields 0: finger 0 becomes 1, finger -1
            // becomes -2; should that land on the mouse's id, INT64_MIN takes its place.
            if (id == kMouseTouchId) id = INT64_MIN;
            // Unlike the mouse, fingers keep no held state: each has its own id, and the window
            // gets every move.
            if (e.kind == K::FingerDown)
                w.touchDown(id, p);
            else if (e.kind == K::FingerMove)
                w.touchMove(id, p);
            else
                w.touchUp(id, p);
            break;
        }
        // The vertical notches are negated, so the window gets downward scrolling as positive;
        // horizontal notches pass unchanged.
        case K::Wheel:
            // SDL counts up and right as positive; the pointer's place came with the event.
            w.scrollWheel(toPoints(e.pointerX, e.pointerY), e.x, -e.y);
            break;
        case K::Text:
            w.textInput(e.text);
            break;
        case K::Composition:
            w.textEditing(e.text);
            break;
        case K::Key:
            // The pasteboard is read at delivery time and reaches the window as ordinary text
            // input.
            if (e.paste)
                w.textInput(Pasteboard::string());
            else
                w.keyPressed(e.key);
            break;
        case K::PressDown:
            w.pressBegan(e.press);
            break;
        case K::PressUp:
            w.pressEnded(e.press);
            break;
        // Quit, focus, visibility, resize and None kinds are not for the window, so they report
        // false.
        default:
            return false;
    }
    return true;
}

}  // namespace platform::ui
