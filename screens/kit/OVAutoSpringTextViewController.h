#pragma once
// Base of the screens with text fields: while the keyboard shows, the screen's view moves up
// (by its bounds origin, so everything moves together) until the edited field sits 10 points
// above the keyboard; a tap on the screen ends editing. The keyboard observations end with
// the screen.
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewController.h"

class OVAutoSpringTextViewController : public platform::ui::ViewController {
public:
    using platform::ui::ViewController::ViewController;

    void viewDidLoad() override;
    void enableEditTextScroll();
    // How far the edited field reaches below the top of a keyboard `keyboardHeight` tall (0: not at all).
    double shouldScrollWithKeyboardHeight(double keyboardHeight);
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
