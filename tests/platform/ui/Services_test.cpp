// Application services: life cycle, frame callbacks, links, pasteboard, badges, screen size.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BadgeView.h"
#include "platform/ui/Button.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/render/DrawingView.h"
#include "platform/ui/render/ViewRenderer.h"
#include "tests/support/platform/SettingOverride.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;

// Four observers record each life-cycle notification's name in the order it is posted. Their
// tokens are kept in `tokens` for the whole test body.
TEST(Application, LifeCycleNotificationsFollowTheWindow) {
    std::vector<std::string> seen;
    std::vector<ObserverToken> tokens;
    for (const char* n : {kApplicationDidBecomeActiveNotification, kApplicationWillResignActiveNotification,
                          kApplicationDidEnterBackgroundNotification, kApplicationWillEnterForegroundNotification})
        tokens.push_back(
            NotificationCenter::defaultCenter().addObserver(n, [&](const Notification& x) { seen.push_back(x.name); }));
    auto& app = Application::shared();
    app.launch();
    // The trace gives five names. launch posts DidBecomeActive, and this second becomeActive posts
    // nothing. enterBackground posts WillResignActive and then DidEnterBackground. enterForeground
    // posts only WillEnterForeground, so it takes the explicit becomeActive below to post
    // DidBecomeActive again.
    app.becomeActive();  // already active: nothing new
    app.enterBackground();
    app.enterForeground();
    app.becomeActive();
    EXPECT_EQ(seen, (std::vector<std::string>{
                        kApplicationDidBecomeActiveNotification, kApplicationWillResignActiveNotification,
                        kApplicationDidEnterBackgroundNotification, kApplicationWillEnterForegroundNotification,
                        kApplicationDidBecomeActiveNotification}));
}

TEST(Application, FrameCallbacksEndWithTheirTokens) {
    int a = 0, b = 0;
    auto& app = Application::shared();
    // `ta` lives until the end of the test. `tb` lives only inside the braces.
    auto ta = app.addFrameCallback([&] { ++a; });
    {
        auto tb = app.addFrameCallback([&] { ++b; });
        app.runFrameCallbacks();
    }
    // `tb` has gone out of scope, so only `a`'s callback runs here: `a` ends at 2 and `b` at 1.
    app.runFrameCallbacks();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST(Application, LinksAreCheckedAndFailuresReported) {
    auto& app = Application::shared();
    std::vector<std::string> opened;
    std::vector<std::string> lines;
    Log::setSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    app.setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return url != "mqq://";
    });
    EXPECT_TRUE(app.openURL("weixin://"));
    EXPECT_FALSE(app.openURL("mqq://")) << "the opener's failure is passed on";
    // The cases are an empty string, one starting with a dash, one with no scheme, a scheme
    // without slashes, a space inside the scheme, and a line break. None reaches the opener, as
    // the check of `opened` below shows.
    for (const char* bad : {"", "--help", "no scheme", "weixin:", "we ixin://x", "a:\nb"}) {
        EXPECT_FALSE(app.openURL(bad)) << bad;
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"weixin://", "mqq://"}));
    // At least one line is logged across these failures.
    EXPECT_FALSE(lines.empty());

    // The completion hears the same answers.
    std::vector<bool> answers;
    // The completion's answers are read right after the loop with no run-loop turn. So with an
    // installed opener, or on rejection, the completion has already run when openURL returns.
    for (const char* url : {"weixin://", "mqq://", "no scheme"})
        app.openURL(url, [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));
    // The sink captures `lines` by reference. It is cleared before `lines` goes out of scope, so
    // later logging cannot write into a destroyed vector.
    Log::setSink(nullptr);
}

TEST(Application, TheDesktopOpenersAnswerComesBackOnTheMainThread) {
    auto& app = Application::shared();
    // With no installed opener, openURL runs the command named by the COILTREK_URL_OPENER setting.
    app.setURLOpener(nullptr);
    std::vector<std::string> lines;
    Log::setSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    struct Case {
        const char* opener;
        bool started, opened;
    } cases[] = {{"true", true, true}, {"false", true, false}, {"coiltrek-no-such-opener", false, false}};
    testenv::SettingOverride urlOpener("COILTREK_URL_OPENER");
    for (auto& c : cases) {
        urlOpener.set(c.opener);
        lines.clear();
        std::optional<bool> answer;
        // The return value says only whether the command started. The answer arrives later on the
        // main run loop, even when nothing started, so the test waits up to 5 seconds for it.
        EXPECT_EQ(app.openURL("sinaweibo://", [&](bool ok) { answer = ok; }), c.started) << c.opener;
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return answer.has_value(); }, 5)) << c.opener;
        EXPECT_EQ(answer, c.opened) << c.opener;
        // A log line appears exactly when the link did not open.
        EXPECT_EQ(lines.empty(), c.opened) << c.opener << ": a failure is logged";
    }
    Log::setSink(nullptr);
}

// An opener that does not return (xdg-open running a browser in the foreground) holds none of
// the worker pool's threads, which load pictures; once it ends, its answer comes and it is reaped.
TEST(Application, AnOpenerThatDoesNotReturnHoldsNoWorkerAndIsReapedWhenItEnds) {
    auto& app = Application::shared();
    app.setURLOpener(nullptr);
    const auto dir = testenv::tempDir() / "slow-opener";
    std::filesystem::create_directories(dir);
    const auto script = dir / "opener";
    {
        std::ofstream out(script);
        // Each opener appends its own pid to `pids`, then polls every 0.05 s for the `release`
        // file and exits 0. Until that file exists, every opener blocks.
        out << "#!/bin/sh\necho $$ >> '" << (dir / "pids").string() << "'\nwhile [ ! -e '" << (dir / "release").string()
            << "' ]; do sleep 0.05; done\nexit 0\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // Whatever happens below, the openers end, so that nothing is left waiting at exit.
    testenv::SettingOverride urlOpener("COILTREK_URL_OPENER", script.string());
    // The destructor creates the release file, so an early return from a failed ASSERT still lets
    // every script exit. Destruction runs in reverse order, so this happens before `urlOpener` is
    // destroyed.
    struct Release {
        std::filesystem::path file;
        ~Release() { std::ofstream{file}; }
    } release{dir / "release"};

    constexpr int kLinks = 6;  // more than the pool has threads
    int answers = 0;
    for (int i = 0; i < kLinks; ++i)
        EXPECT_TRUE(app.openURL("weixin://" + std::to_string(i), [&](bool ok) { answers += ok ? 1 : 0; }));
    // Reads one pid per line from the file the scripts write to.
    auto picked = [&] {
        std::ifstream in(dir / "pids");
        std::vector<pid_t> pids;
        for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
        return pids;
    };
    // All six pids being present means all six openers are running at the same time.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return picked().size() == size_t(kLinks); }, 20)) << "every opener runs";
    // The flag is captured by value through a shared_ptr, so it stays alive if the job runs after
    // the test ends. It is atomic because a worker thread writes it while the main thread reads
    // it.
    auto loaded = std::make_shared<std::atomic<bool>>(false);
    WorkerPool::shared().submit([loaded] { *loaded = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return loaded->load(); }, 20))
        << "a picture's load waits for the openers";
    // No opener has exited yet, so no completion has run.
    EXPECT_EQ(answers, 0);

    // Creating the release file lets every script exit with 0, so six true answers arrive.
    std::ofstream{release.file};
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return answers == kLinks; }, 20)) << answers << " answers";
    // kill with signal 0 fails with ESRCH only when no such process exists. An unreaped zombie
    // would still be found.
    for (pid_t pid : picked())
        EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "opener " << pid << " is left a zombie";
}

TEST(Application, PasteboardBadgeAndLandscapeScreen) {
    // The string survives a round trip through the pasteboard unchanged.
    Pasteboard::setString("分享 http://example.invalid/s");
    EXPECT_EQ(Pasteboard::string(), "分享 http://example.invalid/s");
    int64_t shown = -1;
    Application::shared().onBadgeChanged = [&](int64_t n) { shown = n; };
    Application::shared().setIconBadgeNumber(3);
    EXPECT_EQ(shown, 3);
    Application::shared().setIconBadgeNumber(0);
    EXPECT_EQ(Application::shared().iconBadgeNumber(), 0);

    // The harness screen is upright, 640 wide. landscapeSize swaps the sides so the longer one is
    // the width.
    uitest::Harness h({640, 1136});  // held upright
    EXPECT_EQ(Screen::landscapeSize(), (Size{1136, 640}));
}

TEST(Badge, ShowsCountsHidesAtZeroAndCapsAt99) {
    struct Case {
        int64_t value;
        const char* text;
        bool hidden;
    } cases[] = {{0, "", true},       {1, "1", false},      {99, "99", false},
                 {100, "99+", false}, {5000, "99+", false}, {-3, "", true}};
    auto button = make<View>(makeRect(0, 0, 60, 60));
    auto badge = BadgeView::badgeOn(button);
    // A second badgeOn on the same view returns the badge already there.
    EXPECT_EQ(BadgeView::badgeOn(button), badge) << "one badge per view";
    badge->setCenterOffset({-4, 0});
    for (auto& c : cases) {
        badge->setValue(c.value);
        EXPECT_EQ(BadgeView::textForValue(c.value), c.text);
        EXPECT_EQ(badge->isHidden(), c.hidden) << c.value;
    }
    // The centre is the target's width plus 2 plus the x offset: 60 + 2 - 4 = 58. y stays 0, the
    // target's top edge.
    EXPECT_DOUBLE_EQ(badge->center().x, 60 + 2 - 4);
    EXPECT_DOUBLE_EQ(badge->center().y, 0);
}

// The badge is attached before layout, while the button still has no size.
TEST(Badge, StaysOnTheCornerWhenItsTargetIsLaidOutOrResizedLater) {
    // A button placed by constraints has no size yet when a screen puts its badge on it.
    auto screen = make<View>(makeRect(0, 0, 1136, 640));
    auto button = make<View>();
    screen->addSubview(button);
    button->addConstraint(LayoutConstraint::toSuperview(button, LayoutAttribute::Trailing, 20));
    button->addConstraint(LayoutConstraint::toSuperview(button, LayoutAttribute::Top, 10));
    button->addConstraint(LayoutConstraint::size(button, LayoutAttribute::Width, 60));
    button->addConstraint(LayoutConstraint::size(button, LayoutAttribute::Height, 50));
    auto badge = BadgeView::badgeOn(button);
    badge->setCenterOffset({-4, 0});
    badge->setValue(7);
    screen->layoutIfNeeded();
    // Trailing 20 in a 1136-wide screen with width 60 gives x = 1136 - 20 - 60 = 1056. The badge
    // still ends at 58.
    ASSERT_EQ(button->frame(), makeRect(1056, 10, 60, 50));
    EXPECT_DOUBLE_EQ(badge->center().x, 60 + 2 - 4);
    EXPECT_DOUBLE_EQ(badge->center().y, 0);

    // A target resized by code, without constraints of its own.
    auto plain = make<View>(makeRect(0, 0, 30, 30));
    badge = BadgeView::badgeOn(plain);
    badge->setCenterOffset({-4, 0});
    badge->setValue(7);
    plain->setFrame(makeRect(0, 0, 100, 40));
    plain->layoutIfNeeded();
    // After the resize to width 100, the centre moves to 100 + 2 - 4 = 98.
    EXPECT_DOUBLE_EQ(badge->center().x, 100 + 2 - 4) << "a resized target";
    const double wide = badge->frame().size.width;
    badge->setValue(120);
    plain->layoutIfNeeded();
    EXPECT_GT(badge->frame().size.width, wide) << "\"99+\" is wider";
    // "99+" widens the badge, but its centre stays put, so it grows evenly to both sides.
    EXPECT_DOUBLE_EQ(badge->center().x, 100 + 2 - 4);
}
TEST(AlertView, ClosesBeforeCallingBackAndTheSheetCancelsOnATapBeside) {
    uitest::Harness h;
    std::vector<int> answers;
    // The callback checks the window is already empty, so the alert is removed before its answer
    // is delivered.
    auto alert = AlertView::show(nullptr, "提示", "确定要退出吗？", {"取消", "退出"}, [&](int i) {
        answers.push_back(i);
        EXPECT_EQ(h.window->subviews().size(), 0u);
    });
    ASSERT_EQ(alert->buttons().size(), 2u);
    // Layout must run before the button's frame is converted to window coordinates (a nullptr
    // target) for the tap.
    h.window->layoutTree();
    Rect r = alert->buttons()[1]->convertRectToView(alert->buttons()[1]->bounds(), nullptr);
    h.tap({r.midX(), r.midY()});
    EXPECT_EQ(answers, (std::vector<int>{1}));

    auto sheet =
        ActionSheet::show(nullptr, "更换头像", "取消", {"拍照", "从相册选择"}, [&](int i) { answers.push_back(i); });
    h.advance(0.3);
    Rect option = sheet->optionButtons()[1]->convertRectToView(sheet->optionButtons()[1]->bounds(), nullptr);
    h.tap({option.midX(), option.midY()});
    EXPECT_EQ(answers.back(), 1);
    ActionSheet::show(nullptr, "", "", {"拍照"}, [&](int i) { answers.push_back(i); });
    h.advance(0.3);
    // A tap outside the sheet answers -1 and leaves the window empty.
    h.tap({10, 10});
    EXPECT_EQ(answers.back(), -1);
    EXPECT_TRUE(h.window->subviews().empty());
}

// On top, the alert answers Escape as its first button (cancel, or the only one) and Return
// (also the keypad's Enter) as its last (the default); the sheet answers Escape as its cancel.
TEST(AlertView, EscapeAnswersAsTheCancelButtonAndReturnAsTheDefault) {
    struct Case {
        std::vector<std::string> buttons;
        int escape, enter;
    } cases[] = {{{"好"}, 0, 0}, {{"取消", "退出"}, 0, 1}, {{"不了，谢谢", "稍后提醒", "去评分"}, 0, 2}};
    for (const Case& c : cases) {
        for (const bool escape : {true, false}) {
            // Each combination gets its own harness, so no earlier alert stays on screen.
            uitest::Harness h;
            std::vector<int> answers;
            AlertView::show(nullptr, "", "确定要退出吗？", c.buttons, [&](int i) { answers.push_back(i); });
            if (escape) {
                h.window->pressBegan(Press::Escape);
                h.window->pressEnded(Press::Escape);
            } else {
                h.window->keyPressed(Key::Return);
            }
            EXPECT_EQ(answers, std::vector<int>{escape ? c.escape : c.enter}) << c.buttons.size() << escape;
            EXPECT_TRUE(h.window->subviews().empty());
        }
    }
    uitest::Harness h;
    std::vector<int> answers;
    ActionSheet::show(nullptr, "", "取消", {"拍照"}, [&](int i) { answers.push_back(i); });
    h.window->keyPressed(Key::Return);
    EXPECT_TRUE(answers.empty()) << "the sheet has no default";
    // The sheet answers on the Escape press's start alone, with no pressEnded.
    h.window->pressBegan(Press::Escape);
    EXPECT_EQ(answers, std::vector<int>{-1});
}

TEST(SegmentedControl, ATapOnAnotherSegmentSelectsItAndTellsOnce) {
    uitest::Harness h;
    // Two segments share 200 points, so x = 150 falls in segment 0 (100–200) and x = 250 in
    // segment 1 (200–300).
    auto seg = make<SegmentedControl>(makeRect(100, 100, 200, 30), std::vector<std::string>{"长度", "击杀"});
    seg->setSelectedSegmentIndex(0);
    h.window->addSubview(seg);
    int changes = 0;
    seg->addAction(ValueChanged, [&](Control*) { ++changes; });
    h.tap({250, 115});
    EXPECT_EQ(seg->selectedSegmentIndex(), 1);
    // Tapping the segment already selected changes nothing and sends no ValueChanged.
    h.tap({250, 115});
    EXPECT_EQ(changes, 1);
    h.tap({150, 115});
    EXPECT_EQ(seg->selectedSegmentIndex(), 0);
    EXPECT_EQ(changes, 2);
}

TEST(DrawingView, DrawsItsCallbackBeneathTheViewsAboveIt) {
    uitest::Harness h;
    auto root = make<View>(makeRect(0, 0, 100, 100));
    auto scene = make<graphics::DrawingView>(makeRect(0, 0, 100, 100));
    graphics::PixelRect seen;
    scene->setDrawFunction([&](graphics::SdlViewPainter& painter, Rect bounds) {
        seen = painter.toPixels(bounds);
        painter.fillRect(bounds, Color::rgb(0, 255, 0));
    });
    auto hud = make<View>(makeRect(0, 0, 50, 50));
    hud->setBackgroundColor(Color::rgb(255, 0, 0));
    root->addSubview(scene);
    root->addSubview(hud);
    // At scale 2.0, the 100-point bounds map to 200 pixels, which is what `seen.w` records. The
    // hud's 50 points cover pixels 0–99.
    auto image = graphics::renderViewToImage(*root, 2.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(seen.w, 200);
    EXPECT_EQ(image->rgba[0], 255) << "the view above covers the scene";
    // Pixel (150, 150) lies outside the hud, so its green channel comes from the scene's fill.
    size_t far = (size_t(150) * image->width + 150) * 4;
    EXPECT_EQ(image->rgba[far + 1], 255) << "the scene shows elsewhere";
}
