/*
 * Keeps one process-wide keyboard state and turns text-input focus changes and window resizes into
 * moves of the window's keyboard panel and the four keyboard notifications. show and hide post
 * their will- notification at once and schedule the matching did- notification on the main run
 * loop after the animation time. Only one timer id is kept, and each show, hide or resize cancels
 * the one before, so an older did- notification never arrives after a newer will- notification.
 * Height and duration are read from settings on every call.
 */
#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

Keyboard& Keyboard::shared() {
    static Keyboard keyboard;
    return keyboard;
}

double Keyboard::height() const {
    return Settings::number("keyboard_height", 162);
}

double Keyboard::duration() const {
    return Settings::number("keyboard_duration", 0.25);
}

void Keyboard::inputBegan(View* field) {
    show(field);
}

void Keyboard::inputEnded(View* field) {
    (void)field;
    // Focus moving straight to another text input keeps the keyboard up.
    if (Responder::isHandingOver()) return;
    // Focus already on another text input keeps the keyboard up, so no hide notifications are
    // posted.
    auto current = Responder::currentFirstResponder();
    if (current && dynamic_cast<TextInputClient*>(current.get())) return;
    hide();
}

void Keyboard::show(View* field) {
    // The field's window comes first, then the key window. With neither, a fixed default size
    // still gives notifications a frame.
    Window* window = field ? field->window() : Window::keyWindow();
    if (!window) window = Window::keyWindow();
    Size size = window ? window->size() : Size{1136, 640};
    double k = height();
    // Example: an 800x600 window with height 162 gives a frame at y 438, 800 wide and 162 high.
    KeyboardInfo info{Rect{{0, size.height - k}, {size.width, k}}, duration()};
    if (m_pendingTimer) RunLoop::main().cancel(m_pendingTimer);
    m_showing = true;
    if (window) {
        window->showKeyboardPanel(info);
        if (auto* host = window->textInputHost(); host && field)
            host->startTextInput(field->convertRectToView(field->bounds(), nullptr));
    }
    NotificationCenter::defaultCenter().post(kKeyboardWillShowNotification, info);
    // Capturing this depends on shared() returning the same static object for the life of the
    // program.
    m_pendingTimer = RunLoop::main().schedule(info.duration, [this, info] {
        m_pendingTimer = 0;
        NotificationCenter::defaultCenter().post(kKeyboardDidShowNotification, info);
    });
}

void Keyboard::windowResized(Window& window) {
    // A hidden keyboard has nothing to move on resize.
    if (!m_showing) return;
    // Screens measure their fields where the new size puts them.
    window.layoutTree();
    const Size size = window.size();
    const double k = height();
    const KeyboardInfo hidden{Rect{{0, size.height}, {size.width, k}}, 0};
    const KeyboardInfo shown{Rect{{0, size.height - k}, {size.width, k}}, 0};
    if (m_pendingTimer) RunLoop::main().cancel(m_pendingTimer);
    window.showKeyboardPanel(shown);
    NotificationCenter::defaultCenter().post(kKeyboardWillHideNotification, hidden);
    NotificationCenter::defaultCenter().post(kKeyboardWillShowNotification, shown);
    // A zero delay still posts did-show from the run loop, after the will- notifications above,
    // not during this call.
    m_pendingTimer = RunLoop::main().schedule(0, [this, shown] {
        m_pendingTimer = 0;
        NotificationCenter::defaultCenter().post(kKeyboardDidShowNotification, shown);
    });
}

void Keyboard::hide() {
    // A second hide posts nothing, so two inputs ending in a row don't repeat the hide
    // notifications.
    if (!m_showing) return;
    m_showing = false;
    Window* window = Window::keyWindow();
    Size size = window ? window->size() : Size{1136, 640};
    double k = height();
    // The hidden frame starts at the window's bottom edge: y equals the window height.
    KeyboardInfo info{Rect{{0, size.height}, {size.width, k}}, duration()};
    if (m_pendingTimer) RunLoop::main().cancel(m_pendingTimer);
    if (window) {
        window->hideKeyboardPanel(info);
        if (auto* host = window->textInputHost()) host->stopTextInput();
    }
    NotificationCenter::defaultCenter().post(kKeyboardWillHideNotification, info);
    m_pendingTimer = RunLoop::main().schedule(info.duration, [this, info] {
        m_pendingTimer = 0;
        NotificationCenter::defaultCenter().post(kKeyboardDidHideNotification, info);
    });
}

void Keyboard::resetForTesting() {
    m_showing = false;
    // Forgets the timer id without cancelling it and leaves any window panel as it is.
    m_pendingTimer = 0;
}

}  // namespace platform::ui
