// Hit testing, touch binding, bubbling, controls and gesture recognisers.
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Records the touches that reach it; passes them on when `forward` is set.
class TouchRecorder : public View {
public:
    using View::View;
    // One entry per touch callback, in the order received.
    std::vector<std::string> events;
    // When true, each callback also calls the View base, so the touch continues past this view;
    // the bubbling test relies on this.
    bool forward = false;
    void touchesBegan(const TouchList& t) override {
        events.push_back("began");
        if (forward) View::touchesBegan(t);
    }
    void touchesMoved(const TouchList& t) override {
        events.push_back("moved");
        if (forward) View::touchesMoved(t);
    }
    void touchesEnded(const TouchList& t) override {
        events.push_back("ended");
        if (forward) View::touchesEnded(t);
    }
    void touchesCancelled(const TouchList& t) override {
        events.push_back("cancelled");
        if (forward) View::touchesCancelled(t);
    }
};

// Records only began and ended, the two phases that a tap passes through.
class RecordingController : public ViewController {
public:
    std::vector<std::string> events;
    void touchesBegan(const TouchList&) override { events.push_back("began"); }
    void touchesEnded(const TouchList&) override { events.push_back("ended"); }
};

}  // namespace

TEST(HitTesting, SkipsHiddenInactiveAndTransparentViewsButNotClearOnes) {
    uitest::Harness h;
    auto base = make<View>(makeRect(0, 0, 1136, 640));
    h.window->addSubview(base);
    // Each setup changes a fresh 50x50 view at (100, 100). The hit test at (120, 120) falls inside
    // it.
    struct Case {
        const char* name;
        std::function<void(View&)> setup;
        bool hit;
    } cases[] = {
        {"plain", [](View&) {}, true},
        {"clear background", [](View& v) { v.setBackgroundColor(Color::clear()); }, true},
        {"hidden", [](View& v) { v.setHidden(true); }, false},
        {"no interaction", [](View& v) { v.setUserInteractionEnabled(false); }, false},
        {"nearly transparent", [](View& v) { v.setAlpha(0.005); }, false},
        {"faint but there", [](View& v) { v.setAlpha(0.02); }, true},
    };
    // Each view is removed at the end of its case, so the next case starts with only base under
    // the point.
    for (auto& c : cases) {
        auto v = make<View>(makeRect(100, 100, 50, 50));
        c.setup(*v);
        base->addSubview(v);
        ViewPtr hit = h.window->hitTest({120, 120});
        EXPECT_EQ(hit == v, c.hit) << c.name;
        if (!c.hit) {
            // A skipped view lets the hit fall through to base beneath it. By the alphas in the
            // table, the cut-off lies between 0.005 and 0.02.
            EXPECT_EQ(hit, base) << c.name;
        }
        v->removeFromSuperview();
    }
    // A child outside its parent's bounds cannot be touched there.
    auto parent = make<View>(makeRect(0, 0, 50, 50));
    // outside spans x 60–80, beyond parent's 50-wide bounds. So (65, 5) is inside outside's frame,
    // but parent does not contain that point, and base is hit.
    auto outside = make<View>(makeRect(60, 0, 20, 20));
    parent->addSubview(outside);
    base->addSubview(parent);
    EXPECT_EQ(h.window->hitTest({65, 5}), base);
}

TEST(HitTesting, MovingTheBoundsOriginMovesTheChildren) {
    uitest::Harness h;
    auto parent = make<View>(makeRect(100, 50, 300, 300));
    auto child = make<View>(makeRect(10, 40, 40, 40));
    parent->addSubview(child);
    h.window->addSubview(parent);
    // Parent origin (100, 50) plus child origin (10, 40) gives (110, 90).
    EXPECT_EQ(child->convertPointToView({0, 0}, nullptr), (Point{110, 90}));
    parent->setBoundsOrigin({0, 30});
    EXPECT_EQ(parent->frame().origin, (Point{100, 50})) << "the frame stays";
    // A bounds origin of (0, 30) shifts the children up by 30: 90 - 30 = 60.
    EXPECT_EQ(child->convertPointToView({0, 0}, nullptr), (Point{110, 60}));
    EXPECT_EQ(h.window->hitTest({115, 65}), child);
    EXPECT_EQ(h.window->hitTest({115, 105}), parent) << "where the child was is the parent now";
    // (115, 65) minus the child's window origin (110, 60) gives (5, 5).
    EXPECT_EQ(child->convertPointFromView({115, 65}, nullptr), (Point{5, 5}));
    // In the parent's bounds coordinates, the child keeps its frame origin of (10, 40).
    EXPECT_EQ(child->convertRectToView(child->bounds(), parent.get()).origin, (Point{10, 40}));
}

TEST(Touches, EachTouchStaysWithTheViewItHitUntilItEnds) {
    uitest::Harness h;
    auto steering = make<TouchRecorder>(makeRect(0, 0, 500, 640));
    auto boost = make<Button>(makeRect(900, 500, 100, 100));
    int downs = 0, ups = 0;
    boost->addAction(TouchDown, [&](Control*) { ++downs; });
    // Every kind of release feeds one counter, so ups counts any end of the press.
    boost->addAction(TouchUpInside | TouchUpOutside | TouchCancel, [&](Control*) { ++ups; });
    h.window->addSubview(steering);
    h.window->addSubview(boost);

    h.window->touchDown(1, {100, 100});  // steering
    // Two touch ids are held at once, each bound to the view it first hit.
    h.window->touchDown(2, {950, 550});  // boost, at the same time
    EXPECT_EQ(downs, 1);
    EXPECT_TRUE(boost->isHighlighted());
    // A move does not rebind the touch: touch 1 stays with steering even over the button.
    h.window->touchMove(1, {960, 560});  // the steering finger slides over the button
    EXPECT_EQ(steering->events, (std::vector<std::string>{"began", "moved"}));
    EXPECT_EQ(h.window->viewForTouch(1), steering);
    h.window->touchUp(2, {950, 550});
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(downs, 1) << "the steering finger never pressed the button";
    h.window->touchUp(1, {960, 560});
    EXPECT_EQ(steering->events.back(), "ended");
    // Ended touches are no longer tracked.
    EXPECT_EQ(h.window->activeTouchCount(), 0u);
}

TEST(Touches, UnhandledTouchesBubbleToTheSuperviewAndThenTheController) {
    uitest::Harness h;
    auto controller = std::make_shared<RecordingController>();
    h.window->setRootViewController(controller);
    auto middle = make<TouchRecorder>(makeRect(0, 0, 400, 400));
    middle->forward = true;
    auto inner = make<View>(makeRect(10, 10, 50, 50));
    middle->addSubview(inner);
    controller->view()->addSubview(middle);
    // (20, 20) hits inner, a plain View. The touch goes up to middle, which records it and,
    // forwarding, passes it on until the controller records it too.
    h.tap({20, 20});
    EXPECT_EQ(middle->events, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(controller->events, (std::vector<std::string>{"began", "ended"}));
}

TEST(Touches, LosingFocusCancelsEveryTouch) {
    uitest::Harness h;
    auto a = make<TouchRecorder>(makeRect(0, 0, 100, 100));
    auto button = make<Button>(makeRect(200, 0, 100, 100));
    std::vector<std::string> buttonEvents;
    button->addAction(TouchCancel, [&](Control*) { buttonEvents.push_back("cancel"); });
    button->addAction(TouchUpInside, [&](Control*) { buttonEvents.push_back("up"); });
    h.window->addSubview(a);
    h.window->addSubview(button);
    Application::shared().becomeActive();
    h.window->touchDown(1, {10, 10});
    // A mouse touch id and a finger id are held together; resigning active cancels both.
    h.window->touchDown(kMouseTouchId, {250, 50});
    Application::shared().resignActive();
    EXPECT_EQ(a->events.back(), "cancelled");
    EXPECT_EQ(buttonEvents, (std::vector<std::string>{"cancel"}));
    EXPECT_EQ(h.window->activeTouchCount(), 0u);
    // After the cancel, releasing the mouse sends no TouchUpInside.
    h.window->touchUp(kMouseTouchId, {250, 50});  // a late release changes nothing
    EXPECT_EQ(buttonEvents.size(), 1u);
}

TEST(Controls, ButtonSendsDownUpInsideUpOutsideAndNothingWhenDisabled) {
    uitest::Harness h;
    auto button = make<Button>(makeRect(100, 100, 80, 40));
    h.window->addSubview(button);
    std::vector<std::string> seen;
    button->addAction(TouchDown, [&](Control*) { seen.push_back("down"); });
    button->addAction(TouchUpInside, [&](Control*) { seen.push_back("inside"); });
    button->addAction(TouchUpOutside, [&](Control*) { seen.push_back("outside"); });
    h.tap({120, 120});
    h.window->touchDown(1, {120, 120});
    // (600, 500) is far outside the button's frame, which spans x 100–180 and y 100–140.
    h.window->touchMove(1, {600, 500});
    EXPECT_FALSE(button->isHighlighted()) << "far away the button lets go of its pressed look";
    h.window->touchUp(1, {600, 500});
    // The first tap gives down then inside; the dragged-away press gives down then outside.
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "inside", "down", "outside"}));
    button->setEnabled(false);
    seen.clear();
    h.tap({120, 120});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(button->state(), ControlState::Disabled);
}

TEST(Controls, ButtonLooksFallBackToTheNormalState) {
    auto button = make<Button>();
    button->setTitle("好的");
    EXPECT_EQ(button->currentTitle(), "好的");
    button->setHighlighted(true);
    // With no highlighted title set, the Normal title is used.
    EXPECT_EQ(button->currentTitle(), "好的");
    button->setTitle("按下", ControlState::Highlighted);
    EXPECT_EQ(button->currentTitle(), "按下");
    // This sets the Normal title to empty, and currentTitle then reports the empty string as it
    // is.
    button->setTitle("");
    button->setHighlighted(false);
    EXPECT_EQ(button->currentTitle(), "") << "an empty title stays empty";
}

TEST(Gestures, TapRecogniserFiresOnItsViewButNeverStealsAControlsTap) {
    uitest::Harness h;
    auto screen = make<View>(makeRect(0, 0, 1136, 640));
    auto button = make<Button>(makeRect(500, 300, 100, 50));
    screen->addSubview(button);
    h.window->addSubview(screen);
    int taps = 0, presses = 0;
    screen->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; }));
    button->addAction(TouchUpInside, [&](Control*) { ++presses; });

    h.tap({100, 100});
    EXPECT_EQ(taps, 1);
    // The tap on the button reaches the control, not the screen's recogniser.
    h.tap({520, 320});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(presses, 1);
    // A drag is no tap, and neither is a press held too long.
    h.drag({100, 100}, {200, 100});
    h.window->touchDown(1, {100, 100});
    h.advance(1.0);
    h.window->touchUp(1, {100, 100});
    EXPECT_EQ(taps, 1);
    // The recogniser still fires after the failed attempts.
    h.tap({100, 100});
    EXPECT_EQ(taps, 2);
}
