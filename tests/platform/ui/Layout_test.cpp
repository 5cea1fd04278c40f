// Layout files: classes, properties, outlets, actions, and constraints with named constants.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/ViewController.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Unwraps the parsed document so the fixed layout texts below can go straight to
// LayoutLoader::loadJson.
nlohmann::json parse(const char* text) {
    return *platform::jsonutil::parse(text);
}

// One 1136 × 640 root view holding six subviews. The ring is pinned by leading and bottom insets
// at a fixed size. The knob is centred on the ring through the constraints named knobX and knobY.
// A button is pinned by trailing and top and sends back:. Then come a label with tag 1001 and a
// segmented control. Last is an unnamed view whose child with tag 1002 sits two levels below the
// root. Constraint names become constraint outlets on the owner.
const char* kScreen = R"({
  "objects": [{
    "class": "View", "frame": [0, 0, 1136, 640], "backgroundColor": "#102030",
    "subviews": [
      {"class": "View", "id": "ring", "outlet": "ring", "constraints": [
        {"attr": "leading", "constant": 40}, {"attr": "bottom", "constant": 30, "name": "ringBottom"},
        {"attr": "width", "constant": 160}, {"attr": "height", "constant": 160}]},
      {"class": "View", "outlet": "knob", "constraints": [
        {"attr": "centerX", "to": "ring", "constant": 0, "name": "knobX"},
        {"attr": "centerY", "to": "ring", "name": "knobY"},
        {"attr": "width", "constant": 60}, {"attr": "height", "constant": 60}]},
      {"class": "Button", "outlet": "back", "tag": 7, "title": "返回", "fontSize": 15,
       "states": {"highlighted": {"titleColor": "#ff0000"}},
       "actions": [{"event": "touchUpInside", "selector": "back:"}],
       "constraints": [{"attr": "trailing", "constant": 20}, {"attr": "top", "constant": 10},
                       {"attr": "width", "constant": 80}, {"attr": "height", "constant": 40}]},
      {"class": "Label", "tag": 1001, "text": "长度 :0", "textColor": [255, 255, 255], "alignment": "center",
       "frame": [10, 10, 200, 20], "numberOfLines": 0},
      {"class": "SegmentedControl", "outlet": "seg", "segments": ["长度", "击杀"], "selectedIndex": 0,
       "frame": [400, 10, 200, 30]},
      {"class": "View", "subviews": [{"class": "View", "tag": 1002, "frame": [1, 1, 1, 1]}],
       "constraints": [{"attr": "leading", "constant": 0}, {"attr": "trailing", "constant": 0},
                       {"attr": "centerY", "constant": -50, "multiplier": 1}, {"attr": "height", "constant": 100}]}
    ]
  }]
})";

// Controller that builds its view from kScreen and counts how often the button's back: action
// reaches it.
class TestScreen : public ViewController {
public:
    int backs = 0;
    TestScreen() {
        // The selector is registered in the constructor, so it exists before loadView runs and the
        // loader can bind the button's touchUpInside event to it.
        registerAction("back:", [this](View*) { ++backs; });
    }
    void loadView() override {
        std::string error;
        // Passing this as owner lets the loader bind outlets, constraint outlets and actions to
        // this controller; on success the error string is left empty.
        setView(LayoutLoader::loadJson(parse(kScreen), this, &error));
        EXPECT_EQ(error, "");
    }
};

}  // namespace

TEST(Layout, BuildsTheTreeBindsOutletsAndActionsAndSolvesConstraints) {
    uitest::Harness h;
    auto screen = std::make_shared<TestScreen>();
    h.window->setRootViewController(screen);
    // Constraints are only solved by a layout pass, so frames are read after it.
    h.window->layoutTree();
    auto ring = screen->outletView("ring");
    auto knob = screen->outletView("knob");
    auto back = screen->outlet<Button>("back");
    ASSERT_TRUE(ring && knob && back);
    // Bottom 30 counts up from the superview's bottom edge: y = 640 − 30 − 160 = 450, and leading
    // 40 gives x = 40.
    EXPECT_EQ(ring->frame(), makeRect(40, 640 - 30 - 160, 160, 160)) << "bottom pins are insets";
    // knobX has constant 0 and knobY has none, so both centres start equal.
    EXPECT_EQ(knob->center(), ring->center());
    // Trailing 20 is an inset from the right edge: x = 1136 − 20 − 80 = 1036, with top 10 giving y
    // = 10.
    EXPECT_EQ(back->frame(), makeRect(1136 - 20 - 80, 10, 80, 40));
    EXPECT_EQ(back->currentTitle(), "返回");
    EXPECT_EQ(screen->view()->viewWithTag(1001)->className(), std::string("Label"));
    EXPECT_EQ(std::dynamic_pointer_cast<Label>(screen->view()->viewWithTag(1001))->text(), "长度 :0");
    EXPECT_NE(screen->view()->viewWithTag(1002), nullptr) << "tags are found at any depth";
    EXPECT_EQ(screen->outlet<SegmentedControl>("seg")->selectedSegmentIndex(), 0);

    // Named constraints: code moves the knob and the window resizes; everything follows.
    screen->constraintOutlet("knobX")->setConstant(25);
    // knobY had no constant in the file; −10 lifts the knob 10 points above the ring's centre.
    screen->constraintOutlet("knobY")->setConstant(-10);
    // After the resize, the bottom and trailing pins are solved against 960 × 540. That gives ring
    // y = 540 − 30 − 160 = 350 and button x = 960 − 20 − 80 = 860.
    h.window->resize({960, 540});
    h.window->layoutTree();
    EXPECT_EQ(ring->frame().origin.y, 540 - 30 - 160);
    EXPECT_EQ(knob->center(), (Point{ring->center().x + 25, ring->center().y - 10}));
    EXPECT_EQ(back->frame().origin.x, 960 - 20 - 80);

    // Tapping the button's new centre fires the back: action bound from the file, which increments
    // backs.
    h.tap({back->frame().midX(), back->frame().midY()});
    EXPECT_EQ(screen->backs, 1);
}

TEST(Layout, BadFilesGiveAnErrorNotAView) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"objects": []})", "no objects"},
        {R"({"objects": [{"class": "Spaceship"}]})", "unknown view class"},
        {R"({"objects": [{"class": "View", "subviews": [7]}]})", "not an object"},
        {R"({"other": 1})", "no objects"},
    };
    for (auto& c : cases) {
        std::string error;
        // Each malformed text must give nullptr and an error containing the case's substring.
        EXPECT_EQ(LayoutLoader::loadJson(parse(c.json), nullptr, &error), nullptr) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    // load looks a layout up by name among the resources; an unknown name fails with a non-empty
    // message.
    EXPECT_EQ(LayoutLoader::load("NoSuchLayout", nullptr, &error), nullptr);
    EXPECT_FALSE(error.empty());
    // Wrong types inside a good file are read leniently.
    auto v = LayoutLoader::loadJson(
        parse(
            R"({"objects": [{"class": "Label", "text": 5, "frame": "wide", "tag": "12", "constraints": [{"attr": "sideways"}]}]})"),
        nullptr, &error);
    // A number for text, a string for frame and an unknown attribute do not fail the load, and the
    // string tag "12" is read as the integer 12.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->tag(), 12);
}

TEST(Layout, AFirstObjectOwnsItsOutletsWhenNoOwnerIsGiven) {
    // With a null owner, the first object collects the outlets found in its subtree, so msgLabel
    // is reachable through popup.
    auto popup = LayoutLoader::loadJson(parse(R"({"objects": [
        {"class": "View", "subviews": [{"class": "Label", "outlet": "msgLabel"}]},
        {"class": "View", "outlet": "ignored"}]})"),
                                        nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup->outlet<Label>("msgLabel"), nullptr);
    Color c;
    // Eight hex digits carry alpha: 0x80 = 128, and 128 / 255 ≈ 0.502, within 0.01 of 0.5.
    EXPECT_TRUE(LayoutLoader::parseColor(nlohmann::json("#00000080"), c));
    EXPECT_NEAR(c.a, 0.5, 0.01);
    // Too few digits, and letters outside hexadecimal, make parseColor return false.
    EXPECT_FALSE(LayoutLoader::parseColor(nlohmann::json("#12"), c));
    EXPECT_FALSE(LayoutLoader::parseColor(nlohmann::json("#zzzzzz"), c));
}

TEST(Layout, AChainOfViewsEachPlacedAgainstALaterSiblingIsSolvedInOneLayout) {
    // A row laid out from the right, as a mail row is: a title up to an icon, the icon left of
    // the time, the time at the right edge; each placed against the next sibling.
    auto row = make<View>(makeRect(0, 0, 1000, 70));
    auto title = make<View>(), icon = make<View>(), time = make<View>();
    // All three siblings are added before any constraint links them to each other.
    for (auto& v : {title, icon, time}) row->addSubview(v);
    title->addConstraint(LayoutConstraint::toSuperview(title, LayoutAttribute::Leading, 80));
    // The title's trailing edge sits 12 points left of the icon's leading edge.
    title->addConstraint(
        std::make_shared<LayoutConstraint>(title, LayoutAttribute::Trailing, icon, LayoutAttribute::Leading, -12));
    icon->addConstraint(
        std::make_shared<LayoutConstraint>(icon, LayoutAttribute::Trailing, time, LayoutAttribute::Leading, -14));
    icon->addConstraint(LayoutConstraint::size(icon, LayoutAttribute::Width, 28));
    time->addConstraint(LayoutConstraint::toSuperview(time, LayoutAttribute::Trailing, 20));
    time->addConstraint(LayoutConstraint::size(time, LayoutAttribute::Width, 140));
    for (auto& v : {title, icon, time}) {
        v->addConstraint(LayoutConstraint::toSuperview(v, LayoutAttribute::Top, 20));
        v->addConstraint(LayoutConstraint::size(v, LayoutAttribute::Height, 30));
    }
    // One layout pass resolves the chain from the right. Time x = 1000 − 20 − 140 = 840, and the
    // icon ends at 840 − 14 = 826, so its x = 798. The title ends at 798 − 12 = 786, so its width
    // = 786 − 80 = 706.
    row->layoutIfNeeded();
    EXPECT_EQ(time->frame(), makeRect(840, 20, 140, 30));
    EXPECT_EQ(icon->frame(), makeRect(798, 20, 28, 30));
    EXPECT_EQ(title->frame(), makeRect(80, 20, 706, 30));
}
