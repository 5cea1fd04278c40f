// The layout check itself: small trees with one fault each, and the same trees mended.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "tests/screens/layout/LayoutCheck.h"
#include "tests/support/platform/UiTestHarness.h"

namespace layout_check_test {

using namespace platform;
using namespace platform::ui;

// Every button gets the same fixed title, so fault messages name it as Button "好的", as the
// right-edge case expects.
std::shared_ptr<Button> button(Rect frame) {
    auto b = make<Button>(frame);
    b->setTitle("好的");
    return b;
}

// The font size is fixed at 20, so whether a text fits depends only on the frame given here; lines
// is 1 unless a case passes 0 for a wrapping label.
std::shared_ptr<Label> label(Rect frame, const std::string& text, int lines = 1) {
    auto l = make<Label>(frame);
    l->setText(text);
    l->setFontSize(20);
    l->setNumberOfLines(lines);
    return l;
}

// A full-window popup laid on the screen's view, as the kit's popups are.
ViewPtr popup(View& screen) {
    // The popup takes the screen's whole bounds and is added last, so it lies over everything the
    // case built on the screen before it.
    auto p = make<View>(screen.bounds());
    p->setBackgroundColor(Color{0, 0, 0, 0.5f});
    screen.addSubview(p);
    return p;
}

// Each case builds one small tree on a fresh screen view, then looks in the joined fault messages
// for its expected part; a case with "" must produce no fault at all.
TEST(LayoutCheck, FindsEachFaultAndPassesItsMend) {
    struct Case {
        const char* name;
        std::function<void(View& screen)> build;
        const char* fault;  // a part of the message, or "" for none
    } cases[] = {
        {"a button in the window", [](View& s) { s.addSubview(button(makeRect(10, 10, 100, 40))); }, ""},
        {"a button past the right edge", [](View& s) { s.addSubview(button(makeRect(1100, 10, 100, 40))); },
         "outside the window: Button \"好的\" [1100, 10, 100 x 40]"},
        {"a view clipped to the window's part of it",
         [](View& s) {
             // The box spans x 1000 to 1136; its 400-wide child would reach x 1400, but the box
             // clips, so only the box's own part shows and no fault is expected.
             auto box = make<View>(makeRect(1000, 0, 136, 100));
             box->setClipsToBounds(true);
             box->addSubview(make<View>(makeRect(0, 0, 400, 100)));
             s.addSubview(box);
         },
         ""},
        {"two buttons side by side",
         [](View& s) {
             // The first button ends at x 110 (10 + 100), exactly where the second starts; sharing
             // an edge is not expected to count as an overlap.
             s.addSubview(button(makeRect(10, 10, 100, 40)));
             s.addSubview(button(makeRect(110, 10, 100, 40)));
         },
         ""},
        {"two buttons on each other",
         [](View& s) {
             // These share the area x 60 to 110 and y 20 to 50, so the touchable controls are
             // expected to overlap.
             s.addSubview(button(makeRect(10, 10, 100, 40)));
             s.addSubview(button(makeRect(60, 20, 100, 40)));
         },
         "touchable controls overlap"},
        {"a button of a popup over a button of the screen",
         [](View& s) {
             // The same overlap as the case above, but the second button sits on the popup over
             // the screen, and the case expects no fault.
             s.addSubview(button(makeRect(10, 10, 100, 40)));
             popup(s)->addSubview(button(makeRect(60, 20, 100, 40)));
         },
         ""},
        {"a button over a scroll view it floats on",
         [](View& s) {
             // The scroll view covers the whole screen and the 56 by 56 button floats on it; the
             // case expects no overlap fault.
             s.addSubview(make<ScrollView>(s.bounds()));
             s.addSubview(button(makeRect(20, 20, 56, 56)));
         },
         ""},
        {"a button half out of its box",
         [](View& s) {
             // The button spans x 50 to 150 inside a 100-wide box that does not clip, so its right
             // half lies past the box and the fault is "partly out of reach".
             auto box = make<View>(makeRect(0, 0, 100, 100));
             box->addSubview(button(makeRect(50, 50, 100, 40)));
             s.addSubview(box);
         },
         "partly out of reach"},
        {"a label whose text fits", [](View& s) { s.addSubview(label(makeRect(10, 10, 300, 30), "排行榜")); }, ""},
        {"a one-line label too narrow for its text",
         [](View& s) { s.addSubview(label(makeRect(10, 10, 60, 30), "网络无法连接，请检查网络设置")); },
         "text cut off: Label"},
        {"a wrapping label too short for its lines",
         [](View& s) { s.addSubview(label(makeRect(10, 10, 80, 30), "网络无法连接，请检查网络设置", 0)); },
         "text leaves its room"},
        {"a label without width", [](View& s) { s.addSubview(label(makeRect(10, 10, 0, 30), "网络无法连接")); },
         "text leaves its room"},
        {"a label cut by the box around it",
         [](View& s) {
             // The label is 200 wide from x 10, but the box clips at 40 by 40, so its text is cut
             // by the box rather than by its own frame.
             auto box = make<View>(makeRect(0, 0, 40, 40));
             box->setClipsToBounds(true);
             box->addSubview(label(makeRect(10, 5, 200, 30), "网络无法连接"));
             s.addSubview(box);
         },
         "text cut off by a view around it"},
        {"a label half scrolled out of view",
         [](View& s) {
             // The label spans y 80 to 110 in a 100-high scroll view with 400 of content; it can
             // be scrolled fully into view, so no fault is expected.
             auto scroll = make<ScrollView>(makeRect(0, 0, 300, 100));
             scroll->setClipsToBounds(true);
             scroll->setContentSize({300, 400});
             scroll->addSubview(label(makeRect(10, 80, 200, 30), "网络无法连接"));
             s.addSubview(scroll);
         },
         ""},
        {"two labels on each other",
         [](View& s) {
             // The frames overlap in x 20 to 310 and y 15 to 40; the message is expected to name
             // the first label's text.
             s.addSubview(label(makeRect(10, 10, 300, 30), "排行榜"));
             s.addSubview(label(makeRect(20, 15, 300, 30), "皮肤"));
         },
         "texts overlap: \"排行榜\""},
        {"a popup's text over the screen's",
         [](View& s) {
             // The same overlap as the case above, but with the second label on a popup, so the
             // case expects no fault.
             s.addSubview(label(makeRect(10, 10, 300, 30), "排行榜"));
             popup(s)->addSubview(label(makeRect(20, 15, 300, 30), "皮肤"));
         },
         ""},
    };
    // A new harness per case keeps windows and views from one case out of the next.
    for (const auto& c : cases) {
        uitest::Harness h;
        auto screen = std::make_shared<ViewController>();
        screen->setView(make<View>());
        h.window->setRootViewController(screen);
        c.build(*screen->view());
        // Laying out the whole tree first lets the check read final frames.
        h.window->layoutTree();
        const std::vector<std::string> faults = layoutcheck::findFaults(*h.window, 1.0);
        std::string all;
        // Joining all messages with newlines lets one substring search cover every fault and
        // prints them all when a case fails.
        for (const auto& f : faults) all += f + "\n";
        // The first character is zero only for "", which selects the no-fault branch.
        if (*c.fault)
            EXPECT_NE(all.find(c.fault), std::string::npos) << c.name << ": " << all;
        else
            EXPECT_TRUE(faults.empty()) << c.name << ": " << all;
    }
}

// A heading pushed above the window counts as a fault with no keyboard, is allowed while the text
// field is first responder, and is a fault again once it lies further out than the lift.
TEST(LayoutCheck, AScreenLiftedByTheKeyboardMayLeaveTheTopOnlyWhileItShows) {
    uitest::Harness h;
    auto screen = std::make_shared<ViewController>();
    screen->setView(make<View>());
    h.window->setRootViewController(screen);
    auto heading = label(makeRect(400, 10, 300, 30), "完善资料");
    auto field = make<TextField>(makeRect(400, 560, 300, 40));
    screen->view()->addSubview(heading);
    screen->view()->addSubview(field);
    // A bounds origin of y 100 shifts the content up by 100, so the heading at y 10 shows at y
    // -90.
    screen->view()->setBoundsOrigin({0, 100});  // lifted: the heading is 90 points above the window
    h.window->layoutTree();
    auto faults = layoutcheck::findFaults(*h.window, 1.0);
    // Only the heading is reported; the field at y 560 shows at y 460 and stays inside.
    ASSERT_EQ(faults.size(), 1u) << "no keyboard, no lift";
    EXPECT_NE(faults[0].find("outside the window: Label \"完善资料\""), std::string::npos) << faults[0];
    // With the field as first responder, the lift of 100 is allowed, so the heading at -90 is no
    // longer a fault.
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(layoutcheck::findFaults(*h.window, 1.0).empty());
    // With a lift of 50, the heading at y -80 shows at -130, which is more than the lift allows,
    // so one fault returns.
    screen->view()->setBoundsOrigin({0, 50});  // the heading is now further out than the lift
    heading->setFrame(makeRect(400, -80, 300, 30));
    EXPECT_EQ(layoutcheck::findFaults(*h.window, 1.0).size(), 1u);
    // Resigning here keeps the field from staying first responder once the test ends.
    field->resignFirstResponder();
}

// Fitting the window to one size and then another, and comparing that tree with one laid out for
// the second size alone, shows a view whose frame was only set once.
TEST(LayoutCheck, AViewThatKeepsItsFirstFrameDiffersFromOneShownAfresh) {
    uitest::Harness h;
    auto screen = std::make_shared<ViewController>();
    screen->setView(make<View>());
    h.window->setRootViewController(screen);
    auto follows = make<View>();
    // The constraints pin this view 10 from the trailing edge and 10 from the top at 50 by 50, so
    // it is placed again for each size.
    follows->addConstraint(LayoutConstraint::toSuperview(follows, LayoutAttribute::Trailing, 10));
    follows->addConstraint(LayoutConstraint::toSuperview(follows, LayoutAttribute::Top, 10));
    follows->addConstraint(LayoutConstraint::size(follows, LayoutAttribute::Width, 50));
    follows->addConstraint(LayoutConstraint::size(follows, LayoutAttribute::Height, 50));
    screen->view()->addSubview(follows);
    // A plain frame is not recomputed, so this view keeps y 500 through every resize.
    auto stays = make<View>(makeRect(1000, 500, 50, 50));  // placed once for the first size
    screen->view()->addSubview(stays);

    // The first fit gives the size stays was placed for; after the second fit, only the
    // constrained view has moved.
    layoutcheck::fitTo(*h.window, {1136, 640});
    layoutcheck::fitTo(*h.window, {600, 900});
    const auto resized = layoutcheck::signatureOf(*h.window);
    // Setting the expected frame by hand gives the tree as a fresh layout would build it, without
    // showing the screen again.
    stays->setFrame(makeRect(1000, 769, 50, 50));  // where it would be placed for this size
    const auto fresh = layoutcheck::signatureOf(*h.window);
    // The constrained view sits in the same place in both signatures, so the only difference is
    // stays: y 500 after the resize against y 769 fresh.
    const auto differences = layoutcheck::layoutDifferences(resized, fresh);
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0],
              "/View'(view of ViewController)'/View is at [1000, 500, 50 x 50] after "
              "the resize, at [1000, 769, 50 x 50] when shown afresh");
}

}  // namespace layout_check_test
