// Screens: lazy views, appearance hooks, modal presentation with a cross-dissolve.
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Appends "<name>.<event>" to a shared vector for each lifecycle hook and on destruction, so tests
// can check hook order and that screens were freed.
class LoggingScreen : public ViewController {
public:
    // The log is held by raw pointer and not owned; because the destructor writes to it, the
    // vector must outlive the screen.
    explicit LoggingScreen(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void viewDidLoad() override { m_log->push_back(m_name + ".load"); }
    void viewWillAppear(bool) override { m_log->push_back(m_name + ".willAppear"); }
    void viewDidAppear(bool) override { m_log->push_back(m_name + ".didAppear"); }
    void viewWillDisappear(bool) override { m_log->push_back(m_name + ".willDisappear"); }
    void viewDidDisappear(bool) override { m_log->push_back(m_name + ".didDisappear"); }
    ~LoggingScreen() override { m_log->push_back(m_name + ".gone"); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

}  // namespace

TEST(Presentation, CrossDissolvesBlocksInputAndRefusesASecondPresentation) {
    std::vector<std::string> log;  // outlives the screens, which log their end
    uitest::Harness h;
    // Collects log output so the refusal message of a second presentation can be checked.
    std::vector<std::string> lines;
    // The sink captures lines by reference; it is cleared at the end, before lines is destroyed.
    Log::setSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    auto root = std::make_shared<LoggingScreen>("root", &log);
    // The view is not loaded until the window takes the controller.
    EXPECT_FALSE(root->isViewLoaded());
    h.window->setRootViewController(root);
    // Becoming root loads the view and runs both appear hooks at once, in this order.
    EXPECT_EQ(log, (std::vector<std::string>{"root.load", "root.willAppear", "root.didAppear"}));
    auto button = make<Button>(makeRect(0, 0, 100, 100));
    int presses = 0;
    button->addAction(TouchUpInside, [&](Control*) { ++presses; });
    root->view()->addSubview(button);

    log.clear();
    auto menu = std::make_shared<LoggingScreen>("menu", &log);
    menu->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    bool done = false;
    // Returns true when the presentation is accepted; the completion runs only when the fade
    // finishes.
    EXPECT_TRUE(root->presentViewController(menu, true, [&] { done = true; }));
    // The model alpha is already 1, while the drawn presentationAlpha starts at 0 and is what the
    // fade animates.
    EXPECT_EQ(menu->view()->alpha(), 1);
    EXPECT_EQ(menu->view()->presentationAlpha(), 0);
    // The window ignores input for as long as the transition runs.
    EXPECT_TRUE(h.window->isIgnoringInteraction());
    // A second presentation while one is in progress returns false and logs a line containing
    // "cannot present".
    EXPECT_FALSE(root->presentViewController(std::make_shared<LoggingScreen>("other", &log), true));
    EXPECT_NE(lines.back().find("cannot present"), std::string::npos);
    // After 0.2 s the fade is near halfway (0.5 ± 0.2); by 0.4 s in total it has finished.
    h.advance(0.2);
    EXPECT_NEAR(menu->view()->presentationAlpha(), 0.5, 0.2);
    h.advance(0.2);
    EXPECT_TRUE(done);
    EXPECT_FALSE(h.window->isIgnoringInteraction());
    // Once the fade ends, the covered root's view is taken out of the window.
    EXPECT_EQ(root->view()->window(), nullptr) << "the covered screen leaves the window";
    EXPECT_EQ(menu->presentingViewController(), root);
    EXPECT_EQ(h.window->topViewController(), menu);
    Log::setSink(nullptr);
}

TEST(Presentation, DismissingAPresenterClosesEverythingAboveIt) {
    std::vector<std::string> log;  // outlives the screens, which log their end
    uitest::Harness h;
    auto root = std::make_shared<LoggingScreen>("root", &log);
    h.window->setRootViewController(root);
    auto menu = std::make_shared<LoggingScreen>("menu", &log);
    auto shop = std::make_shared<LoggingScreen>("shop", &log);
    auto popup = std::make_shared<LoggingScreen>("confirm", &log);
    // The two unanimated presentations finish at once; only the animated popup needs the 0.5 s
    // advance.
    root->presentViewController(menu, false);
    menu->presentViewController(shop, false);
    shop->presentViewController(popup, true);
    h.advance(0.5);
    // Weak pointers check that shop and popup are freed. The local strong references are reset, so
    // only the presentation chain keeps them alive.
    std::weak_ptr<ViewController> weakShop = shop, weakPopup = popup;
    shop.reset();
    popup.reset();
    log.clear();

    // menu presents shop, so dismissing menu closes shop and popup above it and leaves menu on top
    // with its appear hooks run again.
    menu->dismissViewController(false);
    EXPECT_EQ(h.window->topViewController(), menu);
    EXPECT_TRUE(weakShop.expired());
    EXPECT_TRUE(weakPopup.expired());
    EXPECT_EQ(menu->view()->window(), h.window.get());
    EXPECT_EQ(menu->presentedViewController(), nullptr);
    EXPECT_NE(std::find(log.begin(), log.end(), "menu.didAppear"), log.end());

    // A screen that presents nothing asks its presenter to close it.
    menu->dismissViewController(true);
    h.advance(0.5);
    EXPECT_EQ(h.window->topViewController(), root);
    EXPECT_EQ(root->view()->window(), h.window.get());
}

TEST(Presentation, ClosingAtOnceCutsAPresentationShort) {
    std::vector<std::string> log;
    uitest::Harness h;
    auto root = std::make_shared<LoggingScreen>("root", &log);
    h.window->setRootViewController(root);
    auto menu = std::make_shared<LoggingScreen>("menu", &log);
    menu->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    bool presented = false;
    // The cross-dissolve is still running after the 0.1 s advance below.
    root->presentViewController(menu, true, [&] { presented = true; });
    h.advance(0.1);
    log.clear();
    // An unanimated dismiss mid-fade removes menu at once. Its completion never runs, input is
    // restored and menu never logs didAppear.
    root->dismissViewController(false);  // a forced return, say after the account changed
    EXPECT_EQ(h.window->topViewController(), root);
    EXPECT_EQ(menu->view()->window(), nullptr);
    h.advance(0.5);
    EXPECT_FALSE(presented) << "the cut presentation does not report itself done";
    EXPECT_FALSE(h.window->isIgnoringInteraction());
    EXPECT_EQ(std::count(log.begin(), log.end(), "menu.didAppear"), 0);
    EXPECT_EQ(root->view()->window(), h.window.get());
    // An animated close waits for a running transition.
    root->presentViewController(menu, true);
    root->dismissViewController(true);
    h.advance(0.5);
    EXPECT_EQ(h.window->topViewController(), menu);
}

// A touch that goes down while a screen fades in reaches no view then: one lifted before the
// fade ends is gone, one still down begins on the new screen where it is by then.
TEST(Presentation, ATouchMadeDuringTheFadeBeginsWhenItEndsIfStillDown) {
    // Same fade and touch, differing only in whether the touch is lifted before the fade ends.
    struct Case {
        const char* what;
        bool liftedDuringTheFade;
        int presses;
    } cases[] = {{"lifted during the fade", true, 0}, {"still down when it ends", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> log;
        uitest::Harness h;
        auto root = std::make_shared<LoggingScreen>("root", &log);
        h.window->setRootViewController(root);
        auto menu = std::make_shared<LoggingScreen>("menu", &log);
        menu->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
        auto button = make<Button>(makeRect(0, 0, 100, 100));
        int presses = 0;
        button->addAction(TouchUpInside, [&](Control*) { ++presses; });
        menu->view()->addSubview(button);
        ASSERT_TRUE(root->presentViewController(menu, true));
        h.advance(0.1);
        // The touch goes down while input is ignored, then moves to (50, 50), over the button in
        // menu's view.
        h.window->touchDown(1, {500, 500});
        h.window->touchMove(1, {50, 50});
        // While the fade runs, no view tracks the touch.
        EXPECT_EQ(h.window->activeTouchCount(), 0u) << "no view has it yet";
        if (c.liftedDuringTheFade) h.window->touchUp(1, {50, 50});
        // The total of 0.5 s lets the fade finish.
        h.advance(0.4);
        ASSERT_FALSE(h.window->isIgnoringInteraction());
        // A touch still down begins where it is by then, on the button; a lifted one is gone.
        EXPECT_EQ(h.window->viewForTouch(1), c.liftedDuringTheFade ? nullptr : button);
        // In the still-down case, lifting over the button fires TouchUpInside once; in the lifted
        // case, this second lift finds no tracked touch and no action fires.
        h.window->touchUp(1, {50, 50});
        EXPECT_EQ(presses, c.presses);
        EXPECT_EQ(h.window->activeTouchCount(), 0u);
    }
}
