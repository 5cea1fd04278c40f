// Text fields, the first-responder lookup, and the keyboard stand-in's notifications.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TextField.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Subscribes to all four keyboard notifications as soon as it is built, appending each name and
// its KeyboardInfo in the order they arrive. The returned tokens are held for the log's lifetime.
// Each observer captures `this`, so a log must stay where it was constructed.
struct KeyboardLog {
    std::vector<std::string> names;
    std::vector<KeyboardInfo> infos;
    std::vector<ObserverToken> tokens;
    KeyboardLog() {
        for (const char* name : {kKeyboardWillShowNotification, kKeyboardDidShowNotification,
                                 kKeyboardWillHideNotification, kKeyboardDidHideNotification})
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) {
                names.push_back(n.name);
                // std::any_cast throws std::bad_any_cast if a notification's object is not a
                // KeyboardInfo.
                infos.push_back(std::any_cast<KeyboardInfo>(n.object));
            }));
    }
};

}  // namespace

TEST(TextInput, FocusBringsTheKeyboardAndMovingBetweenFieldsKeepsIt) {
    uitest::Harness h;
    // The log exists before any tap, so it records the very first will-show.
    KeyboardLog log;
    auto a = make<TextField>(makeRect(100, 100, 200, 40));
    auto b = make<TextField>(makeRect(100, 300, 200, 40));
    h.window->addSubview(a);
    h.window->addSubview(b);
    EXPECT_EQ(Responder::currentFirstResponder(), nullptr);

    // (150, 120) lies inside a's frame, which spans x 100–300 and y 100–140.
    h.tap({150, 120});
    EXPECT_TRUE(a->isEditing());
    EXPECT_EQ(Responder::currentFirstResponder(), a);
    EXPECT_EQ(log.names, (std::vector<std::string>{kKeyboardWillShowNotification}));
    // A 162-high keyboard across the bottom of the 1136 by 640 window starts at y = 640 - 162 =
    // 478.
    EXPECT_EQ(log.infos[0].frameEnd, makeRect(0, 640 - 162, 1136, 162));
    EXPECT_DOUBLE_EQ(log.infos[0].duration, 0.25);
    // Advancing past the 0.25 s duration lets the did-show arrive.
    h.advance(0.3);
    EXPECT_EQ(log.names.back(), kKeyboardDidShowNotification);

    h.tap({150, 320});  // to the other field: shown again, never hidden
    h.advance(0.3);
    // Two show pairs and no hide: moving focus between fields never lowers the keyboard.
    EXPECT_EQ(log.names, (std::vector<std::string>{kKeyboardWillShowNotification, kKeyboardDidShowNotification,
                                                   kKeyboardWillShowNotification, kKeyboardDidShowNotification}));
    EXPECT_TRUE(b->isEditing());
    EXPECT_FALSE(a->isEditing());

    // Nothing takes focus after b resigns, so the keyboard hides, and its did-hide arrives only
    // after time advances.
    EXPECT_TRUE(b->resignFirstResponder());
    h.advance(0.3);
    EXPECT_EQ(log.names.back(), kKeyboardDidHideNotification);
    EXPECT_EQ(Responder::currentFirstResponder(), nullptr) << "no stale answer after a lookup that found one";
    EXPECT_FALSE(Keyboard::shared().isShowing());
}

TEST(TextInput, ChineseCompositionBackspaceReturnAndDisabledFields) {
    uitest::Harness h;
    auto field = make<TextField>(makeRect(100, 100, 200, 40));
    h.window->addSubview(field);
    int returns = 0, ended = 0;
    // The handler resigns focus itself, so the test can see both that Return reached it and that
    // editing then ended through didEndEditing.
    field->shouldReturn = [&](TextField& f) {
        ++returns;
        f.resignFirstResponder();
        return true;
    };
    field->didEndEditing = [&](TextField&) { ++ended; };
    // Focus is given directly, without a tap, and window text still goes to the field.
    ASSERT_TRUE(field->becomeFirstResponder());
    h.window->textInput("Li");
    // textEditing sets marked composition text, which is kept apart from text().
    h.window->textEditing("ni");
    EXPECT_EQ(field->markedText(), "ni");
    h.window->keyPressed(Key::Backspace);  // the input method edits its own text
    // While marked text is pending, Return belongs to the composition, so shouldReturn is not
    // called and returns stays 0.
    h.window->keyPressed(Key::Return);
    EXPECT_EQ(returns, 0);
    // Committing the composition appends to the earlier "Li" and clears the marked text.
    h.window->textInput("你好");
    EXPECT_EQ(field->text(), "Li你好");
    EXPECT_EQ(field->markedText(), "");
    h.window->keyPressed(Key::Backspace);
    EXPECT_EQ(field->text(), "Li你") << "a whole character goes, not a byte";
    h.window->keyPressed(Key::Return);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(field->isEditing());

    // A disabled field does not take focus from a tap, so the later textInput has no target.
    field->setEnabled(false);
    h.tap({150, 120});
    EXPECT_FALSE(field->isEditing());
    h.window->textInput("x");
    EXPECT_EQ(field->text(), "Li你") << "text goes nowhere without focus";
}

TEST(TextInput, RemovingAFocusedFieldEndsEditing) {
    uitest::Harness h;
    auto field = make<TextField>(makeRect(0, 0, 100, 30));
    h.window->addSubview(field);
    field->becomeFirstResponder();
    // Taking the focused field out of the view tree also clears the first responder.
    field->removeFromSuperview();
    EXPECT_EQ(Responder::currentFirstResponder(), nullptr);
}

TEST(TextInput, AResizedWindowMovesTheShownKeyboardToItsNewBottomAndSaysSo) {
    // As a turning device does: the keyboard is hidden and shown again at once, so that
    // screens shift for the new size.
    uitest::Harness h;
    auto field = make<TextField>(makeRect(100, 100, 200, 40));
    h.window->addSubview(field);
    h.tap({150, 120});
    h.advance(0.3);
    // The log is made after the keyboard has finished showing, so it holds only what the resizes
    // cause.
    KeyboardLog log;
    h.window->resize({1136, 909});
    ASSERT_TRUE(h.window->keyboardView());
    // The keyboard's top is now at 909 - 162 = 747.
    EXPECT_EQ(h.window->keyboardView()->frame(), makeRect(0, 909 - 162, 1136, 162));
    // Will-hide is followed straight away by will-show, with no did-hide between them.
    EXPECT_EQ(log.names, (std::vector<std::string>{kKeyboardWillHideNotification, kKeyboardWillShowNotification}));
    EXPECT_EQ(log.infos.back().frameEnd, makeRect(0, 909 - 162, 1136, 162));
    // Only 0.01 s is advanced, yet the did-show has already arrived.
    h.advance(0.01);
    EXPECT_EQ(log.names.back(), kKeyboardDidShowNotification);
    EXPECT_TRUE(Keyboard::shared().isShowing());
    EXPECT_TRUE(field->isEditing());

    h.window->resize({1536, 640});
    // A width change alone also moves the keyboard, which now spans the new 1536 width.
    EXPECT_EQ(h.window->keyboardView()->frame(), makeRect(0, 640 - 162, 1536, 162));

    field->resignFirstResponder();
    h.advance(0.3);
    // The log is cleared after the hide, so only the last resize's notifications count.
    log.names.clear();
    h.window->resize({1136, 640});
    EXPECT_TRUE(log.names.empty()) << "a hidden keyboard says nothing";
}
