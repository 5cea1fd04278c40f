// The popup kit driven headless: alerts, spinners, toasts and the pop-in.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/TipView.h"
#include "screens/kit/ViewAnimationHelper.h"
#include "screens/share/SharePasteTipView.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Each test gets a fresh harness plus a 1136×640 host view attached to its window. Popups are
// shown into that host and then found again among the host's direct subviews.
struct PopupFixture {
    uitest::Harness h;
    ViewPtr host = make<View>(makeRect(0, 0, 1136, 640));
    PopupFixture() { h.window->addSubview(host); }

    // Collects the host's direct subviews that cast to T, in subview order, so later-added popups
    // come last. Views nested deeper are not searched.
    template <typename T>
    std::vector<std::shared_ptr<T>> popups() const {
        std::vector<std::shared_ptr<T>> found;
        for (auto& v : host->subviews())
            if (auto p = std::dynamic_pointer_cast<T>(v)) found.push_back(p);
        return found;
    }
    // Returns the last ConfirmView among the host's children, which is the most recently added and
    // the one on top, or null when there is none.
    std::shared_ptr<ConfirmView> alert() const {
        auto list = popups<ConfirmView>();
        return list.empty() ? nullptr : list.back();
    }
    // Lays out the window first so the button's frame is final. It then converts the bounds to
    // window coordinates (a null target view) and taps the centre, so the press goes through
    // hit-testing as a real touch would.
    void press(const std::shared_ptr<Button>& button) {
        h.window->layoutTree();
        Rect r = button->convertRectToView(button->bounds(), nullptr);
        h.tap({r.midX(), r.midY()});
    }
};

// A null view counts as not visible, so a missing button and a hidden one both match a false flag.
bool visible(const ViewPtr& v) {
    return v && !v->isHidden();
}

}  // namespace

TEST(ConfirmView, ShowsTheButtonsOfItsTypeWithDefaultTitles) {
    struct Case {
        int64_t type;
        bool confirm, deny, ok;
    } cases[] = {{ConfirmViewTypeOk, false, false, true},
                 {ConfirmViewTypeConfirmDeny, true, true, false},
                 {7, true, true, true}};  // another type keeps the layout's buttons
    // A new fixture per case keeps alerts from stacking across cases, so alert() always finds this
    // case's popup.
    for (auto& c : cases) {
        PopupFixture f;
        ConfirmView::showInView(f.host, "是否继承游客数据？", c.type, nullptr);
        auto alert = f.alert();
        ASSERT_TRUE(alert) << c.type;
        // The alert covers the host's whole frame. Its box is centred at (568, 320), half of
        // 1136×640.
        EXPECT_EQ(alert->frame(), makeRect(0, 0, 1136, 640));
        EXPECT_EQ(visible(alert->confirmBtn()), c.confirm) << c.type;
        EXPECT_EQ(visible(alert->denyBtn()), c.deny) << c.type;
        EXPECT_EQ(visible(alert->okBtn()), c.ok) << c.type;
        EXPECT_EQ(alert->msgLabel()->text(), "是否继承游客数据？");
        EXPECT_EQ(alert->confirmBtn()->currentTitle(), "好的");
        EXPECT_EQ(alert->denyBtn()->currentTitle(), "不了");
        EXPECT_EQ(alert->okBtn()->currentTitle(), "好的");
        EXPECT_EQ(alert->containerView()->cornerRadius(), 6);
        EXPECT_TRUE(alert->containerView()->clipsToBounds());
        EXPECT_EQ(alert->containerView()->center(), (Point{568, 320}));
    }
    PopupFixture f;
    // With explicit titles, the confirm title is given as an empty string and is kept empty rather
    // than replaced by the default. The deny title replaces the default.
    ConfirmView::showInView(f.host, "m", ConfirmViewTypeConfirmDeny, std::string(""), std::string("去微信分享"),
                            std::nullopt, nullptr);
    EXPECT_EQ(f.alert()->confirmBtn()->currentTitle(), "") << "an empty title stays empty";
    EXPECT_EQ(f.alert()->denyBtn()->currentTitle(), "去微信分享");
}

TEST(ConfirmView, LeavesTheScreenBeforeItsCallbackRunsOnce) {
    PopupFixture f;
    std::vector<bool> answers;
    bool goneWhenCalled = false;
    ConfirmView::showInView(f.host, "确定？", ConfirmViewTypeConfirmDeny, [&](bool yes) {
        answers.push_back(yes);
        // Records whether the alert had already left the host when the callback ran. The test
        // requires removal to come first.
        goneWhenCalled = f.popups<ConfirmView>().empty();
    });
    auto alert = f.alert();
    f.press(alert->denyBtn());
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    EXPECT_TRUE(goneWhenCalled);
    // Calling confirm directly after the alert has closed must not run the callback a second time.
    alert->confirm(nullptr);  // pressed again from code: no second call
    EXPECT_EQ(answers.size(), 1u);

    ConfirmView::showInView(f.host, "确定？", ConfirmViewTypeConfirmDeny, [&](bool yes) { answers.push_back(yes); });
    f.press(f.alert()->confirmBtn());
    EXPECT_EQ(answers.back(), true);

    // Without a callback a button only closes the alert; two alerts stack, the later on top.
    ConfirmView::showInView(f.host, "第一");
    // The second alert is added after the first, so alert() (the last child) now finds it.
    ConfirmView::showInView(f.host, "第二");
    EXPECT_EQ(f.alert()->msgLabel()->text(), "第二");
    // Pressing OK on the top alert removes only that one, leaving the first alert as the last
    // ConfirmView.
    f.press(f.alert()->okBtn());
    ASSERT_EQ(f.popups<ConfirmView>().size(), 1u);
    EXPECT_EQ(f.alert()->msgLabel()->text(), "第一");
    ConfirmView::showInView(nullptr, "nowhere");  // no host: nothing, no crash
}

namespace popup_keys {

// A screen that tells which Escape presses reached it.
struct KeyedScreen : ViewController {
    // Counts only Escape presses, since the bool adds as 0 or 1. Returning true claims every
    // press, so a non-zero count shows a key got past the alert.
    int escapes = 0;
    bool pressBegan(Press press) override {
        escapes += press == Press::Escape;
        return true;
    }
};

enum class Sent { Escape, Return };

// Escape is delivered as a began/ended press pair through the window. Return goes through
// keyPressed instead, so both input paths are exercised.
void send(Window& window, Sent key) {
    if (key == Sent::Escape) {
        window.pressBegan(Press::Escape);
        window.pressEnded(Press::Escape);
    } else {
        window.keyPressed(Key::Return);  // also what the keypad's Enter gives
    }
}

}  // namespace popup_keys

// Escape answers an alert as its cancel (or only) button does, Return as its default: the alert
// alone on a bare screen (as the refused second copy of the game shows it), the two-button one
// and the share popup's offer to open the other app.
TEST(ConfirmView, EscapeAnswersAsTheCancelButtonAndReturnAsTheDefault) {
    using popup_keys::Sent;
    // A type of 0 shows the share popup, which takes a message, a button title and the callback
    // instead of an alert type.
    struct Case {
        const char* what;
        int64_t type;  // 0: the share popup's offer
        Sent key;
        bool answer;
    } cases[] = {{"one button, Escape", ConfirmViewTypeOk, Sent::Escape, true},
                 {"one button, Return", ConfirmViewTypeOk, Sent::Return, true},
                 {"confirm and deny, Escape", ConfirmViewTypeConfirmDeny, Sent::Escape, false},
                 {"confirm and deny, Return", ConfirmViewTypeConfirmDeny, Sent::Return, true},
                 {"the share offer, Escape", 0, Sent::Escape, false},
                 {"the share offer, Return", 0, Sent::Return, true}};
    // A fresh harness and screen per case, so no alert or pressed key carries over.
    for (const Case& c : cases) {
        uitest::Harness h;
        auto screen = std::make_shared<popup_keys::KeyedScreen>();
        h.window->setRootViewController(screen);
        std::vector<bool> answers;
        auto record = [&](bool yes) { answers.push_back(yes); };
        if (c.type)
            ConfirmView::showInView(screen->view(), "游戏已在运行", c.type, record);
        else
            SharePasteTipView::showInView(screen->view(), "分享内容已复制", "去微信粘贴", record);
        popup_keys::send(*h.window, c.key);
        EXPECT_EQ(answers, std::vector<bool>{c.answer}) << c.what;
        // Passes if the screen view has no children, or if its topmost child is not a KeyAnswering
        // view, meaning no key-answering popup is left on top.
        EXPECT_TRUE(screen->view()->subviews().empty() ||
                    !dynamic_cast<KeyAnswering*>(screen->view()->subviews().back().get()))
            << c.what << ": the alert closed";
        // Escape never reached the screen's pressBegan, so the popup consumed it.
        EXPECT_EQ(screen->escapes, 0) << c.what << ": the screen beneath heard nothing";
    }
}

// Only an alert that lies on top of the top screen takes the keys: one beneath a spinner or on
// a covered screen does not, one under a toast (which lets input through) or laid in a popup on
// top does.
TEST(ConfirmView, OnlyTheAlertOnTopOfTheTopScreenTakesTheKeys) {
    using popup_keys::Sent;
    // What is laid over the alert before the keys are sent. PopupHostingIt instead places the
    // alert inside an extra full-screen view, and CoveredScreen presents another screen above this
    // one.
    enum class Over { Nothing, Spinner, Toast, PopupHostingIt, CoveredScreen };
    struct Case {
        const char* what;
        Over over;
        bool answered;
    } cases[] = {{"beneath a spinner", Over::Spinner, false},
                 {"beneath a toast", Over::Toast, true},
                 {"in a popup on top", Over::PopupHostingIt, true},
                 {"on a screen beneath the top one", Over::CoveredScreen, false}};
    for (const Case& c : cases) {
        uitest::Harness h;
        auto screen = std::make_shared<popup_keys::KeyedScreen>();
        h.window->setRootViewController(screen);
        ViewPtr host = screen->view();
        // The alert is hosted one level deeper, inside a full-size child of the screen's view, yet
        // it is still the topmost thing drawn.
        if (c.over == Over::PopupHostingIt) {
            host = make<View>(makeRect(0, 0, 1136, 640));
            screen->view()->addSubview(host);
        }
        int answers = 0;
        ConfirmView::showInView(host, "无法连接到服务器。", ConfirmViewTypeOk, [&](bool) { ++answers; });
        // Tracks the screen that should receive Escape when the alert does not answer. In the
        // covered case this becomes the newly presented screen.
        auto top = screen;
        if (c.over == Over::Spinner) ProgressView::showProgressInView(screen->view());
        if (c.over == Over::Toast) TipView::showInView(screen->view(), "已复制");
        if (c.over == Over::CoveredScreen) {
            top = std::make_shared<popup_keys::KeyedScreen>();
            // Presented without animation, so the new screen is on top before the keys are sent.
            ASSERT_TRUE(screen->presentViewController(top, false));
        }
        // Both keys are sent. An answering alert closes on Escape, so Return must not produce a
        // second answer; that is why the expected count is 1, not 2.
        popup_keys::send(*h.window, Sent::Escape);
        popup_keys::send(*h.window, Sent::Return);
        EXPECT_EQ(answers, c.answered ? 1 : 0) << c.what;
        EXPECT_EQ(top->escapes, c.answered ? 0 : 1) << c.what << ": Escape went on to the top screen";
        // ProgressView keeps a shared list of shown spinners (shownSpinners is static), so this
        // case's spinner is cleared before the next case.
        ProgressView::dismissAll();
    }
}

// Scale runs linearly from 0.6 to 1 over 0.1 s. At 0.05 s that gives 0.6 + 0.4 × 0.5 = 0.8. After
// 0.11 s both animations have ended and the opacity one has been removed.
TEST(ViewAnimationHelper, PopsInFromSixTenthsAndTransparentOverATenthOfASecond) {
    PopupFixture f;
    ConfirmView::showInView(f.host, "弹出", ConfirmViewTypeOk, nullptr);
    auto box = f.alert()->containerView();
    const PropertyAnimation* scale = box->animationForKey("transform.scale");
    const PropertyAnimation* opacity = box->animationForKey("opacity");
    ASSERT_TRUE(scale && opacity);
    EXPECT_EQ(scale->from, 0.6);
    EXPECT_EQ(scale->to, 1.0);
    EXPECT_EQ(scale->duration, 0.1);
    EXPECT_EQ(scale->curve, AnimationCurve::Linear);
    EXPECT_EQ(opacity->from, 0.0);
    EXPECT_EQ(opacity->to, 1.0);
    EXPECT_EQ(opacity->duration, 0.1);
    EXPECT_EQ(opacity->curve, AnimationCurve::Default);
    f.h.advance(0.05);
    EXPECT_NEAR(box->presentationScale(), 0.8, 1e-6);
    f.h.advance(0.06);
    EXPECT_EQ(box->presentationScale(), 1.0);
    EXPECT_EQ(box->presentationAlpha(), 1.0);
    EXPECT_EQ(box->animationForKey("opacity"), nullptr) << "removed when finished";
}

TEST(ProgressView, TheDelayedSpinnerShowsAtHalfASecondOrNever) {
    PopupFixture f;
    auto spinner = ProgressView::showDelayedProgressInView(f.host);
    ASSERT_TRUE(spinner);
    Color dim = Color{0, 0, 0, 0};
    EXPECT_EQ(spinner->backgroundColor(), dim) << "clear at first";
    EXPECT_TRUE(spinner->indicatorView()->isHidden());
    EXPECT_EQ(spinner->superview(), f.host) << "present, though invisible";
    f.h.advance(0.45);
    EXPECT_TRUE(spinner->indicatorView()->isHidden());
    f.h.advance(0.1);
    EXPECT_GT(spinner->backgroundColor().a, 0) << "the layout's dimming is back";
    EXPECT_TRUE(spinner->indicatorView()->isAnimating());
    spinner->dismiss();
    EXPECT_EQ(spinner->superview(), nullptr) << "after the reveal it goes at once";

    // Dismissed at 0.3 s, before the reveal is due. Advancing to 0.8 s checks that the pending
    // reveal neither shows nor starts the indicator.
    auto early = ProgressView::showDelayedProgressInView(f.host);
    f.h.advance(0.3);
    early->dismiss();
    f.h.advance(0.5);
    EXPECT_TRUE(early->progressViewDismissed());
    EXPECT_FALSE(early->indicatorView()->isAnimating()) << "never turns once dismissed";
    EXPECT_TRUE(early->indicatorView()->isHidden());

    // The spinner is dismissed and the last strong reference dropped. The pending reveal must not
    // keep it alive, so the weak pointer expires by 0.6 s.
    auto released = ProgressView::showDelayedProgressInView(f.host);
    std::weak_ptr<ProgressView> weak = released;
    released->dismiss();
    released.reset();
    f.h.advance(0.6);  // the reveal finds nothing and touches nothing
    EXPECT_TRUE(weak.expired());
}

TEST(ProgressView, TypesMessagesAndRemovingEverySpinnerAtOnce) {
    PopupFixture f;
    auto immediate = ProgressView::showProgressInView(f.host);
    EXPECT_TRUE(immediate->indicatorView()->isAnimating());
    EXPECT_GT(immediate->backgroundColor().a, 0);
    EXPECT_TRUE(immediate->msgBgView()->isHidden());
    EXPECT_EQ(immediate->msgBgView()->cornerRadius(), 6);

    // The clear type draws no dimming, and an empty message hides the message box while the
    // indicator still turns.
    auto clear = ProgressView::showProgressInView(f.host, ProgressViewTypeClear, std::string(""));
    EXPECT_EQ(clear->backgroundColor().a, 0);
    EXPECT_TRUE(clear->indicatorView()->isAnimating());
    EXPECT_TRUE(clear->msgBgView()->isHidden()) << "an empty message hides the box";

    auto one = ProgressView::showProgressInView(f.host, "加");
    EXPECT_FALSE(one->msgBgView()->isHidden());
    EXPECT_EQ(one->msgLabel()->text(), "加");

    // A type the code has no case for still adds a spinner, but one whose indicator is not
    // animating.
    auto still = ProgressView::showProgressInView(f.host, 99, std::nullopt);
    EXPECT_FALSE(still->indicatorView()->isAnimating()) << "another type adds a still spinner";

    // A request that never answers (401) leaves its spinner; the re-login removes them all.
    one->dismiss();
    // After one is dismissed, three remain: immediate, clear and still. dismissAll removes and
    // counts exactly those.
    EXPECT_EQ(ProgressView::shownSpinners().size(), 3u);
    EXPECT_EQ(ProgressView::dismissAll(), 3u);
    EXPECT_TRUE(f.popups<ProgressView>().empty());
    EXPECT_TRUE(immediate->progressViewDismissed());
    // With every spinner gone nothing covers the host, so this tap reaches it.
    f.h.tap({500, 300});  // the screen takes touches again
}

// Timeline: the first toast comes at 0 and is due to go at 0.8 s; the second comes at 0.3 s and is
// due at 1.1 s. At 0.81 s only the second is left, and at 1.11 s none are.
TEST(TipView, EachToastGoesEightTenthsOfASecondAfterItCame) {
    PopupFixture f;
    TipView::showInView(f.host, "复制成功");
    auto first = f.popups<TipView>();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->msgLabel()->text(), "复制成功");
    EXPECT_EQ(first[0]->containerView()->cornerRadius(), 10);
    EXPECT_NE(first[0]->containerView()->animationForKey("transform.scale"), nullptr);
    f.h.advance(0.3);
    TipView::showInView(f.host, "数据加载中，请稍后");
    EXPECT_EQ(f.popups<TipView>().size(), 2u);
    f.h.advance(0.51);
    auto left = f.popups<TipView>();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->msgLabel()->text(), "数据加载中，请稍后");
    f.h.advance(0.3);
    EXPECT_TRUE(f.popups<TipView>().empty());

    // The toast lets touches through to the screen beneath.
    auto button = make<Button>(makeRect(500, 300, 100, 40));
    int presses = 0;
    button->addAction(TouchUpInside, [&](Control*) { ++presses; });
    f.host->addSubview(button);
    TipView::showInView(f.host, "提示");
    // The tap lands inside the button (500–600, 300–340) while the toast lies on top, so the press
    // counts only if the toast passes touches through.
    f.h.tap({550, 320});
    EXPECT_EQ(presses, 1);

    // A host that goes away first still loses its toast on time.
    auto other = make<View>(makeRect(0, 0, 100, 100));
    // This host is never attached to the window. Resetting it drops the test's only reference, and
    // after 0.9 s the toast has expired too.
    TipView::showInView(other, "再见");
    std::weak_ptr<View> toast = other->subviews().back();
    other.reset();
    f.h.advance(0.9);
    EXPECT_TRUE(toast.expired());
}

TEST(Popups, CoverTheirHostWhateverItsShape) {
    // Never laid out for a frame they do not have: an upright host is covered as it is.
    uitest::Harness h({640, 1136});
    auto host = make<View>(makeRect(0, 0, 640, 1136));
    h.window->addSubview(host);
    auto spinner = ProgressView::showProgressInView(host);
    EXPECT_EQ(spinner->frame(), makeRect(0, 0, 640, 1136));
    TipView::showInView(host, "横屏");
    EXPECT_EQ(host->subviews().back()->frame(), makeRect(0, 0, 640, 1136));
}

TEST(Popups, KeepCoveringTheScreenWhenTheWindowIsResized) {
    uitest::Harness h;
    auto screen = std::make_shared<ViewController>();
    h.window->setRootViewController(screen);
    ConfirmView::showInView(screen->view(), "切换到全屏");
    auto spinner = ProgressView::showProgressInView(screen->view());
    TipView::showInView(screen->view(), "复制成功");
    // The alert laid over the window itself, as the avatar change flow does.
    ConfirmView::showInView(h.window, "窗口上的提示");

    // After the resize, each of the screen's three popups (alert, spinner, toast) matches the new
    // 1400×700 frame. The alert on the window does too.
    h.window->resize({1400, 700});
    h.window->layoutTree();
    ASSERT_EQ(screen->view()->subviews().size(), 3u);
    for (auto& popup : screen->view()->subviews()) EXPECT_EQ(popup->frame(), makeRect(0, 0, 1400, 700));
    auto alert = std::dynamic_pointer_cast<ConfirmView>(screen->view()->subviews().front());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->containerView()->center(), (Point{700, 350})) << "the box stays in the middle";
    auto overWindow = std::dynamic_pointer_cast<ConfirmView>(h.window->subviews().back());
    ASSERT_TRUE(overWindow);
    EXPECT_EQ(overWindow->frame(), makeRect(0, 0, 1400, 700));
    EXPECT_EQ(overWindow->containerView()->center(), (Point{700, 350}));

    // Nothing beneath the screen's alert can be reached where its old, smaller frame ended.
    overWindow->removeFromSuperview();
    int presses = 0;
    auto hidden = make<Button>(makeRect(1200, 650, 100, 40));
    hidden->addAction(TouchUpInside, [&](Control*) { ++presses; });
    // Placed at index 0, beneath every popup, at 1200–1300 × 650–690, outside the old 1136×640
    // frame. The tap must be absorbed by the enlarged popups, not reach the button.
    screen->view()->insertSubview(hidden, 0);
    h.tap({1250, 670});
    EXPECT_EQ(presses, 0);
    spinner->dismiss();
}

TEST(ProgressView, ACallerAlwaysGetsASpinnerToDismiss) {
    // Screens keep the spinner and dismiss it when the request answers, whatever happened to
    // the popup's layout or host.
    PopupFixture f;
    // A null host still yields a spinner object, unattached, that can be dismissed.
    auto loose = ProgressView::showProgressInView(nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->superview(), nullptr);
    loose->dismiss();
    EXPECT_TRUE(loose->progressViewDismissed());

    // Points the layout lookup at an empty temp directory for the three calls, then removes the
    // variable again.
    setenv("COILTREK_RESOURCES_DIR", testenv::tempDir().c_str(), 1);  // no layouts there
    auto bare = ProgressView::showDelayedProgressInView(f.host);
    ConfirmView::showInView(f.host, "没有布局");
    TipView::showInView(f.host, "没有布局");
    unsetenv("COILTREK_RESOURCES_DIR");
    ASSERT_NE(bare, nullptr);
    // The alert and the toast add nothing, while the spinner is still added and covers the full
    // host frame.
    EXPECT_EQ(f.host->subviews().size(), 1u) << "only the spinner, which still blocks the screen";
    EXPECT_EQ(bare->frame(), makeRect(0, 0, 1136, 640));
    f.h.advance(0.6);
    bare->dismiss();
    EXPECT_TRUE(f.host->subviews().empty());
}
