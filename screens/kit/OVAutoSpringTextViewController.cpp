/*
 * Moves a screen's whole view up while the keyboard covers the text field being edited, and ends
 * editing on a tap. viewDidLoad registers the four keyboard observers and a tap recognizer.
 * Will-show measures how far the field, and the form's action view if there is one, reaches under
 * the keyboard, then animates the bounds origin up by that amount plus the margin. Did-show
 * corrects any overlap still left, and will-hide animates the origin back to zero. Only the
 * did-show and did-hide handlers set the flag that lets a tap resign the first responder.
 */
#include "screens/kit/OVAutoSpringTextViewController.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextInput.h"

using namespace platform;
using namespace platform::ui;

namespace {

// The focused text input as a view, or nullptr when focus is elsewhere or nowhere.
View* editedField() {
    auto responder = Responder::currentFirstResponder();
    // Only a first responder that takes text counts; any other responder yields nullptr.
    if (!dynamic_cast<TextInputClient*>(responder.get())) return nullptr;
    return dynamic_cast<View*>(responder.get());
}

bool readKeyboard(const Notification& n, KeyboardInfo& info) {
    // The pointer form of any_cast gives null instead of throwing when the notification carries
    // something else.
    if (const auto* k = std::any_cast<KeyboardInfo>(&n.object)) {
        info = *k;
        return true;
    }
    return false;
}

}  // namespace

void OVAutoSpringTextViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    enableEditTextScroll();
    view()->setUserInteractionEnabled(true);
    std::weak_ptr<ViewController> weak = sharedController();
    // The recognizer, held by the view, holds the controller only weakly, so a tap after the
    // controller is gone does nothing.
    view()->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<OVAutoSpringTextViewController>(weak.lock())) self->viewClicked();
    }));
}

void OVAutoSpringTextViewController::enableEditTextScroll() {
    auto& center = NotificationCenter::defaultCenter();
    // Tokens are members: the observations end with this screen.
    m_willShow =
        center.addObserver(kKeyboardWillShowNotification, [this](const Notification& n) { ovKeyboardWillShow(n); });
    m_willHide =
        center.addObserver(kKeyboardWillHideNotification, [this](const Notification& n) { ovKeyboardWillHide(n); });
    m_didShow =
        center.addObserver(kKeyboardDidShowNotification, [this](const Notification& n) { ovKeyboardDidShow(n); });
    m_didHide = center.addObserver(kKeyboardDidHideNotification, [this](const Notification&) { ovKeyboardDidHide(); });
}

double OVAutoSpringTextViewController::shouldScrollWithKeyboardHeight(double keyboardHeight) {
    View* field = editedField();
    if (!field) return 0;
    // Converting to no view gives the field's top in the root coordinate space, where it can be
    // compared with the keyboard's top.
    double top = field->convertPointToView(Point{0, 0}, nullptr).y;
    double bottom = top + field->frame().size.height;
    Size screen = Screen::bounds();
    // The shorter screen side is taken as the height. Example: a 1024 by 768 screen and a
    // 352-point keyboard leave free = 416, and a field bottom at 450 gives an overlap of 34.
    double free = std::min(screen.width, screen.height) - keyboardHeight;
    double overlap = bottom > free ? bottom - free : 0;
    ViewPtr action = formActionView();
    if (action && !action->isHidden() && isViewLoaded() && action->isDescendantOf(view().get())) {
        double actionBottom = action->convertPointToView(Point{0, 0}, nullptr).y + action->frame().size.height;
        // Lifted with the field, but never so far that the field leaves the top of the screen.
        double reach = std::min(actionBottom - free, top - kShiftMargin);
        // Example: an action bottom at 500 and a field top at 60 give reach = min(84, 50) = 50,
        // which wins over an overlap of 34.
        overlap = std::max(overlap, reach);
    }
    return overlap;
}

void OVAutoSpringTextViewController::ovKeyboardWillShow(const Notification& notification) {
    KeyboardInfo info;
    if (!readKeyboard(notification, info)) return;
    double duration = static_cast<float>(info.duration);
    double overlap = shouldScrollWithKeyboardHeight(info.frameEnd.size.height);
    if (overlap == 0) return;
    ViewPtr v = view();
    // Example: an overlap of 34 sets the bounds origin to 44, leaving the field 10 points above
    // the keyboard.
    View::animate(duration, [&] { v->setBoundsOrigin({0, overlap + kShiftMargin}); });
}

void OVAutoSpringTextViewController::ovKeyboardDidShow(const Notification& notification) {
    m_keyboardIsShowing = true;
    KeyboardInfo info;
    if (!readKeyboard(notification, info)) return;
    double overlap = shouldScrollWithKeyboardHeight(info.frameEnd.size.height);
    if (overlap == 0) return;
    ViewPtr v = view();
    // Measured again once the keyboard is up; any overlap still left is added to the origin
    // already set, without animation.
    View::performWithoutAnimation([&] { v->setBoundsOrigin({0, v->bounds().origin.y + overlap + kShiftMargin}); });
}

void OVAutoSpringTextViewController::ovKeyboardWillHide(const Notification& notification) {
    KeyboardInfo info;
    // Without keyboard details the view still returns to origin zero, at once.
    double duration = readKeyboard(notification, info) ? static_cast<float>(info.duration) : 0.0;
    ViewPtr v = view();
    View::animate(duration, [&] { v->setBoundsOrigin({0, 0}); });
}

void OVAutoSpringTextViewController::ovKeyboardDidHide() {
    m_keyboardIsShowing = false;
}

void OVAutoSpringTextViewController::viewClicked() {
    // The flag changes only in the did-show and did-hide handlers, so taps before the keyboard has
    // finished appearing are ignored.
    if (!m_keyboardIsShowing) return;
    auto responder = Responder::currentFirstResponder();
    if (dynamic_cast<TextInputClient*>(responder.get())) responder->resignFirstResponder();
}
