#pragma once
// Base of the screens with text fields: while the keyboard shows, the screen's view moves up
// (by its bounds origin, so everything moves together) until the edited field sits 10 points
// above the keyboard, and with it the action that ends the form when the screen names one
// (formActionView), so that it can be clicked without closing the keyboard first; a tap on
// the screen ends editing. The keyboard observations end with the screen.
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

class OVAutoSpringTextViewController : public platform::ui::ViewController {
public:
    using platform::ui::ViewController::ViewController;

    void viewDidLoad() override;
    void enableEditTextScroll();
    // How far the edited field, or the form's action below it, reaches below the top of a
    // keyboard `keyboardHeight` tall (0: not at all). The action is lifted only as far as keeps
    // the field's top on the screen.
    double shouldScrollWithKeyboardHeight(double keyboardHeight);
    // The control that ends the form (a confirm button), kept above the keyboard with the
    // edited field; none by default.
    virtual platform::ui::ViewPtr formActionView() const { return nullptr; }
    void ovKeyboardWillShow(const platform::Notification& notification);
    void ovKeyboardDidShow(const platform::Notification& notification);
    void ovKeyboardWillHide(const platform::Notification& notification);
    void ovKeyboardDidHide();
    void viewClicked();

    bool keyboardIsShowing() const { return m_keyboardIsShowing; }

    static constexpr double kShiftMargin = 10;

private:
    bool m_keyboardIsShowing = false;
    platform::ObserverToken m_willShow;
    platform::ObserverToken m_willHide;
    platform::ObserverToken m_didShow;
    platform::ObserverToken m_didHide;
};
