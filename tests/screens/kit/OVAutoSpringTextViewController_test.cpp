// The keyboard-avoiding base screen: how far the view shifts for each field and keyboard.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "screens/kit/OVAutoSpringTextViewController.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;

namespace {

constexpr double kKeyboard = 162;  // the stand-in's height: its top is at 640 - 162 = 478
constexpr double kTop = 640 - kKeyboard;

class FormScreen : public OVAutoSpringTextViewController {
public:
    std::shared_ptr<TextField> low, high, clear;
    std::shared_ptr<Button> plain;
    ViewPtr action;  // the form's action, when the test names one
    ViewPtr formActionView() const override { return action; }
    void loadView() override {
        setView(make<View>(makeRect(0, 0, 1136, 640)));
        low = make<TextField>(makeRect(100, kTop + 30 - 40, 300, 40));  // bottom 30 below the keyboard's top
        high = make<TextField>(makeRect(100, kTop + 10 - 40, 300, 40));
        clear = make<TextField>(makeRect(100, 100, 300, 40));
        plain = make<Button>(makeRect(600, 560, 100, 40));
        for (ViewPtr v : {ViewPtr(low), ViewPtr(high), ViewPtr(clear), ViewPtr(plain)}) view()->addSubview(v);
    }
};

struct Fixture {
    uitest::Harness h;
    std::shared_ptr<FormScreen> screen = std::make_shared<FormScreen>();
    Fixture() { h.window->setRootViewController(screen); }
    double shift() const { return screen->view()->bounds().origin.y; }
    double shownShift() const { return screen->view()->presentationBoundsOrigin().y; }
};

}  // namespace

TEST(OVAutoSpringTextViewController, OverlapFollowsTheFieldTheKeyboardAndItsKind) {
    Fixture f;
    struct Case {
        const char* name;
        std::function<void()> focus;
        double keyboard;
        double overlap;
    } cases[] = {
        {"field 30 below the keyboard's top", [&] { f.screen->low->becomeFirstResponder(); }, kKeyboard, 30},
        {"field bottom exactly on the keyboard", [&] { f.screen->low->becomeFirstResponder(); }, kKeyboard - 30, 0},
        {"taller keyboard", [&] { f.screen->clear->becomeFirstResponder(); }, 640 - 139, 1},
        {"field well above", [&] { f.screen->clear->becomeFirstResponder(); }, kKeyboard, 0},
        {"nothing focused", [&] { Responder::forceResign(); }, kKeyboard, 0},
    };
    for (auto& c : cases) {
        c.focus();
        // Measured on the unshifted screen (focus already moved it for the stand-in keyboard).
        View::performWithoutAnimation([&] { f.screen->view()->setBoundsOrigin({0, 0}); });
        EXPECT_DOUBLE_EQ(f.screen->shouldScrollWithKeyboardHeight(c.keyboard), c.overlap) << c.name;
    }
}

TEST(OVAutoSpringTextViewController, TheFormsActionIsLiftedWithTheFieldButNotPastTheScreensTop) {
    Fixture f;
    auto button = [&](double top) {
        auto b = make<Button>(makeRect(500, top, 200, 56));
        f.screen->view()->addSubview(b);
        return b;
    };
    struct Case {
        const char* name;
        std::shared_ptr<TextField> field;
        double actionTop;  // < 0: no action
        double overlap;
    } cases[] = {
        {"no action", f.screen->clear, -1, 0},
        {"action above the keyboard", f.screen->clear, 200, 0},
        {"action 46 below the keyboard's top", f.screen->clear, kTop + 46 - 56, 46},
        {"the field's own overlap is larger", f.screen->low, kTop + 10 - 56, 30},
        {"action far below: the field's top stays 10 below the screen's", f.screen->clear, 700, 100 - 10},
    };
    for (const auto& c : cases) {
        auto b = c.actionTop < 0 ? nullptr : button(c.actionTop);
        f.screen->action = b;
        c.field->becomeFirstResponder();
        View::performWithoutAnimation([&] { f.screen->view()->setBoundsOrigin({0, 0}); });
        EXPECT_DOUBLE_EQ(f.screen->shouldScrollWithKeyboardHeight(kKeyboard), c.overlap) << c.name;
        if (b) {
            b->setHidden(true);
            EXPECT_DOUBLE_EQ(f.screen->shouldScrollWithKeyboardHeight(kKeyboard), c.field == f.screen->low ? 30 : 0)
                << c.name << ": a hidden action counts for nothing";
            b->removeFromSuperview();
        }
    }
}

TEST(OVAutoSpringTextViewController, ShiftsTheViewUpWhileTheKeyboardShowsAndBackAfterATap) {
    Fixture f;
    EXPECT_TRUE(f.screen->view()->isUserInteractionEnabled());
    f.h.tap({150, kTop + 30 - 20});  // into the low field
    EXPECT_TRUE(f.screen->low->isEditing());
    f.h.advance(0.1);
    EXPECT_GT(f.shownShift(), 0);
    EXPECT_LT(f.shownShift(), 40) << "animated with the keyboard";
    f.h.advance(0.2);
    EXPECT_EQ(f.shift(), 40) << "30 of overlap and the 10-point margin";
    EXPECT_TRUE(f.screen->keyboardIsShowing());
    EXPECT_EQ(f.screen->view()->frame().origin.y, 0) << "the frame stays; the bounds move";

    // A tap on the screen ends editing; the view slides back with the keyboard.
    f.h.tap({800, 100});
    EXPECT_FALSE(f.screen->low->isEditing());
    f.h.advance(0.1);
    EXPECT_GT(f.shownShift(), 0);
    f.h.advance(0.2);
    EXPECT_EQ(f.shift(), 0);
    EXPECT_FALSE(f.screen->keyboardIsShowing());

    // A tap without a keyboard does nothing, and a tap on a button is the button's.
    int presses = 0;
    f.screen->plain->addAction(TouchUpInside, [&](Control*) { ++presses; });
    f.h.tap({800, 100});
    f.h.tap({650, 580});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(f.shift(), 0);
}

TEST(OVAutoSpringTextViewController, MovingToAnotherFieldRecomputesFromItsShiftedPlace) {
    Fixture f;
    f.screen->low->becomeFirstResponder();
    f.h.advance(0.3);
    ASSERT_EQ(f.shift(), 40);
    // The higher field is now 40 up: its bottom is 30 above the keyboard, so it needs nothing
    // and the old shift stays.
    f.screen->high->becomeFirstResponder();
    f.h.advance(0.3);
    EXPECT_EQ(f.shift(), 40);
    // Back to the low one: it is clear of the keyboard at its shifted place, so nothing changes.
    f.screen->low->becomeFirstResponder();
    f.h.advance(0.3);
    EXPECT_EQ(f.shift(), 40);

    // From an unshifted screen, the higher field alone needs 10 + 10.
    f.screen->low->resignFirstResponder();
    f.h.advance(0.3);
    ASSERT_EQ(f.shift(), 0);
    f.screen->high->becomeFirstResponder();
    f.h.advance(0.3);
    EXPECT_EQ(f.shift(), 20);
}

TEST(OVAutoSpringTextViewController, DidShowAddsWhatTheAnimatedShiftLeftCovered) {
    Fixture f;
    f.screen->low->becomeFirstResponder();
    // A keyboard that grew between will-show and did-show: the field is still covered by 12.
    KeyboardInfo taller{makeRect(0, kTop - 12, 1136, kKeyboard + 12), 0.25};
    f.h.advance(0.26);
    ASSERT_EQ(f.shift(), 40);
    f.screen->ovKeyboardDidShow(Notification{kKeyboardDidShowNotification, taller});
    EXPECT_EQ(f.shift(), 40 + 2 + 10);
}

TEST(OVAutoSpringTextViewController, ObservationsEndWithTheScreen) {
    uitest::Harness h;
    std::weak_ptr<FormScreen> weak;
    {
        auto screen = std::make_shared<FormScreen>();
        weak = screen;
        screen->view();
    }
    ASSERT_TRUE(weak.expired());
    KeyboardInfo info{makeRect(0, kTop, 1136, kKeyboard), 0.25};
    for (const char* name : {kKeyboardWillShowNotification, kKeyboardDidShowNotification, kKeyboardWillHideNotification,
                             kKeyboardDidHideNotification})
        NotificationCenter::defaultCenter().post(name, info);  // reaches no released screen
    h.advance(0.3);
}
