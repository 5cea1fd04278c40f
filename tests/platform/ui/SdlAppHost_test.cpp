// The desktop window and loop on SDL's offscreen driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <limits>
#include <thread>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/SdlAppHost.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;
using K = HostEvent::Kind;

namespace {
HostEvent event(K kind, double x = 0, double y = 0, bool fromTouch = false, int64_t finger = 0) {
    HostEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.fromTouch = fromTouch;
    e.finger = finger;
    return e;
}
}  // namespace

TEST(SdlAppHost, MouseActsAsOneTouchAndFingersAreNeverDeliveredTwice) {
    SdlAppHost host(SdlAppHost::Options{});
    ASSERT_TRUE(host.open());
    Window& w = host.window();
    EXPECT_EQ(Window::keyWindow(), &w);
    EXPECT_EQ(w.size(), (Size{1136, 640}));
    auto button = make<Button>(makeRect(100, 100, 100, 100));
    auto other = make<Button>(makeRect(600, 300, 100, 100));
    int downs = 0, ups = 0, otherDowns = 0;
    button->addAction(TouchDown, [&](Control*) { ++downs; });
    button->addAction(TouchUpInside, [&](Control*) { ++ups; });
    other->addAction(TouchDown, [&](Control*) { ++otherDowns; });
    w.addSubview(button);
    w.addSubview(other);

    host.handleInput(event(K::MouseMove, 150, 150));  // no button held: nothing
    host.handleInput(event(K::MouseDown, 150, 150));
    host.handleInput(event(K::MouseUp, 150, 150));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    // A finger, and the mouse event SDL makes from it: only the finger counts.
    host.handleInput(event(K::FingerDown, 150.0 / 1136, 150.0 / 640, false, 0));
    host.handleInput(event(K::MouseDown, 150, 150, true));
    EXPECT_EQ(downs, 2);
    // A second finger at the same time goes to its own view; a finger made from the mouse is dropped.
    host.handleInput(event(K::FingerDown, 650.0 / 1136, 350.0 / 640, false, 1));
    host.handleInput(event(K::FingerDown, 650.0 / 1136, 350.0 / 640, true, 2));
    EXPECT_EQ(otherDowns, 1);
    EXPECT_EQ(w.activeTouchCount(), 2u);
    host.handleInput(event(K::FocusLost));
    EXPECT_EQ(w.activeTouchCount(), 0u) << "losing focus cancels every touch";
}

TEST(SdlAppHost, TicksFramesAtSixtyHertzDrawsAndSavesScreenshots) {
    SdlAppHost host(SdlAppHost::Options{"coiltrek", {568, 320}, false, true});
    ASSERT_TRUE(host.open());
    auto screen = std::make_shared<ViewController>();
    host.window().setRootViewController(screen);
    screen->view()->setBackgroundColor(Color::rgb(200, 30, 30));
    int frames = 0;
    auto token = Application::shared().addFrameCallback([&] { ++frames; });
    auto start = std::chrono::steady_clock::now();
    while (frames < 6 && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
        host.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames, int(seconds * 60) + 6) << "no faster than 60 a second";

    auto path = testenv::tempDir() / "window.png";
    host.requestScreenshot(path);
    host.draw();
    auto image = graphics::loadImageFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 568);
    EXPECT_EQ(image->rgba[0], 200);

    // Text goes to the focused field; quitting ends the loop with its status.
    auto field = make<TextField>(makeRect(10, 10, 200, 40));
    screen->view()->addSubview(field);
    field->becomeFirstResponder();
    HostEvent text = event(K::Text);
    text.text = "蛇";
    host.handleInput(text);
    EXPECT_EQ(field->text(), "蛇");
    Application::shared().quit(3);
    EXPECT_EQ(host.run(), 3);
}

// Steps the host for `seconds` of real time.
static void stepFor(SdlAppHost& host, double seconds) {
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        host.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
}

// Steps the host until `done` holds; false after `seconds` of real time. A loaded machine may
// give the host few steps in a short span, so a test waits for what it expects instead.
static bool stepUntil(SdlAppHost& host, const std::function<bool()>& done, double seconds = 5.0) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) return false;
        host.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return true;
}

TEST(SdlAppHost, AStillScreenIsNotDrawnAgainEveryFrame) {
    SdlAppHost host(SdlAppHost::Options{"coiltrek", {568, 320}, false, true});
    ASSERT_TRUE(host.open());
    auto screen = std::make_shared<ViewController>();
    host.window().setRootViewController(screen);
    stepFor(host, 0.1);
    uint64_t before = host.drawCount();
    stepFor(host, 0.3);
    EXPECT_LE(host.drawCount() - before, 1u) << "at most the safety draw";

    // Work on the run loop, a running animation and a frame callback each bring drawing back.
    before = host.drawCount();
    RunLoop::main().post([] {});
    EXPECT_TRUE(stepUntil(host, [&] { return host.drawCount() - before >= 1u; }));
    auto spinner = make<ActivityIndicator>(makeRect(10, 10, 40, 40));
    screen->view()->addSubview(spinner);
    spinner->startAnimating();
    stepFor(host, 0.1);
    before = host.drawCount();
    EXPECT_TRUE(stepUntil(host, [&] { return host.drawCount() - before >= 3u; })) << "a spinner keeps being drawn";
    spinner->stopAnimating();
    stepFor(host, 0.1);
    before = host.drawCount();
    {
        auto token = Application::shared().addFrameCallback([] {});
        EXPECT_TRUE(stepUntil(host, [&] { return host.drawCount() - before >= 3u; }))
            << "a frame callback (a game) draws every frame";
    }

    // A watcher that changes nothing on screen (the screenshot signal's) runs at every tick,
    // yet the still screen stays undrawn.
    stepFor(host, 0.1);
    before = host.drawCount();
    int ticks = 0;
    {
        auto token = Application::shared().addQuietFrameCallback([&ticks] { ++ticks; });
        stepFor(host, 0.3);
        EXPECT_LE(host.drawCount() - before, 1u) << "a quiet frame callback keeps the screen drawing";
        EXPECT_TRUE(stepUntil(host, [&] { return ticks >= 6; })) << "a quiet frame callback runs at every tick";
    }
}

// The UI keeps its canvas of at least 1136 × 640 points in a window of any size and shape:
// input lands on the point drawn under it, and the bars around a canvas of another shape are
// black and take no input.
TEST(SdlAppHost, TheCanvasIsScaledToTheWindowAndInputFollowsIt) {
    struct Case {
        Size window;
        Size canvas;
    };
    // A window too tall for a whole-unit canvas of 5:4 (568 / 1.25 = 454.4 units) gets one of 454.
    const Case cases[] = {
        {{568, 320}, {1136, 640}}, {{800, 600}, {1136, 852}}, {{600, 900}, {1136, 908.8}}, {{568, 1400}, {1136, 908}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width << "x" << c.window.height);
        SdlAppHost host(SdlAppHost::Options{"coiltrek", c.window, false, true});
        ASSERT_TRUE(host.open());
        Window& w = host.window();
        w.setBackgroundColor(Color::white());  // as the game's
        EXPECT_NEAR(w.size().width, c.canvas.width, 0.01);
        EXPECT_NEAR(w.size().height, c.canvas.height, 0.01);
        auto screen = std::make_shared<ViewController>();
        w.setRootViewController(screen);
        screen->view()->setBackgroundColor(Color::rgb(30, 200, 30));
        // A button in the canvas's bottom-right corner, where the window's own corner is.
        auto button = make<Button>(makeRect(w.size().width - 100, w.size().height - 100, 100, 100));
        button->setBackgroundColor(Color::rgb(200, 30, 30));
        int ups = 0;
        button->addAction(TouchUpInside, [&](Control*) { ++ups; });
        screen->view()->addSubview(button);
        const WindowFit& fit = host.fit();
        Point corner = fit.toWindow({w.size().width - 10, w.size().height - 10});
        host.handleInput(event(K::MouseDown, corner.x, corner.y));
        host.handleInput(event(K::MouseUp, corner.x, corner.y));
        EXPECT_EQ(ups, 1);

        auto path = testenv::tempDir() / "fitted.png";
        host.requestScreenshot(path);
        host.draw();
        auto image = graphics::loadImageFile(path);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width, int(c.window.width));
        ASSERT_EQ(image->height, int(c.window.height));
        auto pixel = [&](double x, double y) {
            size_t i = (size_t(y) * image->width + size_t(x)) * 4;
            return std::array<int, 3>{image->rgba[i], image->rgba[i + 1], image->rgba[i + 2]};
        };
        EXPECT_EQ(pixel(corner.x, corner.y), (std::array<int, 3>{200, 30, 30}))
            << "the button is drawn under the click";
        Point inside = fit.toWindow({10, 10});
        EXPECT_EQ(pixel(inside.x, inside.y), (std::array<int, 3>{30, 200, 30}));
        if (fit.area.origin.y > 1) {
            EXPECT_EQ(pixel(5, 1), (std::array<int, 3>{0, 0, 0})) << "a bar above the canvas";
            EXPECT_EQ(pixel(5, c.window.height - 2), (std::array<int, 3>{0, 0, 0})) << "a bar below";
            // No row at the canvas's edge is left partly drawn, showing neither canvas nor bar.
            const double below = fit.area.origin.y + fit.area.size.height;
            EXPECT_EQ(pixel(5, below), (std::array<int, 3>{0, 0, 0})) << "the first row under the canvas";
            EXPECT_EQ(pixel(5, below - 1), (std::array<int, 3>{30, 200, 30})) << "the canvas's last row";
            // A click on a bar reaches nothing on the canvas's edge.
            host.handleInput(event(K::MouseDown, c.window.width - 5, c.window.height - 2));
            host.handleInput(event(K::MouseUp, c.window.width - 5, c.window.height - 2));
            EXPECT_EQ(ups, 1);
        }
    }
}

// Through a live resize the frame drawn keeps the layout it began with, stretched over the
// canvas's new area until the size settles: a click lands on what is drawn under it, where the
// canvas changes shape with bars around it and without.
TEST(SdlAppHost, InputDuringAHeldFrameLandsOnWhatIsDrawnUnderIt) {
    struct Case {
        const char* what;
        Size first, held;  // window sizes: one change on its own, then one of a quick run
    } cases[] = {
        {"wider, no bars", {1200, 700}, {1400, 700}},
        {"wider than a canvas goes: bars at the sides", {1200, 700}, {2000, 700}},
        {"taller than a canvas goes: bars above and below", {1200, 700}, {700, 900}},
    };
    auto clock = std::make_shared<ManualClock>();
    Clock::install(clock);
    const std::array<int, 3> red{200, 30, 30};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SdlAppHost host(SdlAppHost::Options{"coiltrek", {1136, 640}, false, true});
        ASSERT_TRUE(host.open());
        Window& w = host.window();
        auto screen = std::make_shared<ViewController>();
        w.setRootViewController(screen);
        screen->view()->setBackgroundColor(Color::rgb(30, 200, 30));
        host.draw();
        auto resize = [&](Size size) { host.handleInput(event(K::ResizeAsked, size.width, size.height)); };
        clock->advance(1);
        resize(c.first);  // after a still while: laid out and drawn for it at once
        host.draw();
        const Size canvas = w.size();
        ASSERT_EQ(canvas, host.fit().canvas);
        // A button in the canvas's bottom-right corner.
        auto button = make<Button>(makeRect(canvas.width - 100, canvas.height - 100, 100, 100));
        button->setBackgroundColor(Color::rgb(red[0], red[1], red[2]));
        int ups = 0;
        button->addAction(TouchUpInside, [&](Control*) { ++ups; });
        screen->view()->addSubview(button);
        host.draw();

        clock->advance(0.02);
        resize(c.held);
        ASSERT_NE(host.fit().canvas, canvas) << "the canvas changes shape";
        auto path = testenv::tempDir() / "held.png";
        host.requestScreenshot(path);
        host.draw();
        ASSERT_EQ(w.size(), canvas) << "the frame is held in its layout";
        // Near the button's far corner, as the held frame shows it.
        const Rect area = host.fit().area;
        const Point at{area.origin.x + (canvas.width - 10) * area.size.width / canvas.width,
                       area.origin.y + (canvas.height - 10) * area.size.height / canvas.height};
        auto image = graphics::loadImageFile(path);
        ASSERT_TRUE(image);
        const size_t i = (size_t(at.y) * image->width + size_t(at.x)) * 4;
        EXPECT_EQ((std::array<int, 3>{image->rgba[i], image->rgba[i + 1], image->rgba[i + 2]}), red)
            << "the button is drawn there";
        host.handleInput(event(K::MouseDown, at.x, at.y));
        host.handleInput(event(K::MouseUp, at.x, at.y));
        EXPECT_EQ(ups, 1) << "the click lands on it";

        // Settled: laid out for the new size, and input follows its fit.
        clock->advance(0.5);
        host.draw();
        ASSERT_EQ(w.size(), host.fit().canvas);
        const Point middle = host.fit().toWindow({button->frame().midX(), button->frame().midY()});
        host.handleInput(event(K::MouseDown, middle.x, middle.y));
        host.handleInput(event(K::MouseUp, middle.x, middle.y));
        EXPECT_EQ(ups, 2);
    }
    Clock::install(nullptr);
}

// A window size from the settings may be anything; the window opens within what can be drawn.
TEST(SdlAppHost, AnyAskedSizeOpensAWindowWithinTheLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Size asked, opened;
    };
    const Case cases[] = {
        {{1e12, 640}, {16384, 640}},   // beyond what an int holds
        {{700, 1e300}, {700, 16384}},  // and what anything draws
        {{-5, 640}, {1136, 640}},     {{nan, nan}, {1136, 640}}, {{200, 100}, {568, 320}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked.width << "x" << c.asked.height);
        SdlAppHost host(SdlAppHost::Options{"coiltrek", c.asked, false, true});
        ASSERT_TRUE(host.open());
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(host.renderer(), &w, &h);
        EXPECT_EQ((Size{double(w), double(h)}), c.opened);
        // The software renderer names no largest texture, and there is no display to cover.
        EXPECT_EQ(host.largestWindowSize(), kMaximumWindowSize);
    }
}

// The game has no quit control: Ctrl+Q and the window manager's close end the loop with status
// 0, through the application's termination; other keys with Ctrl do not.
TEST(SdlAppHost, CtrlQAndClosingTheWindowEndTheLoop) {
    auto key = [](SDL_Keycode sym, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    };
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    EXPECT_NE(SdlAppHost::translate(key(SDLK_q, KMOD_NONE)).kind, K::Quit) << "a plain Q";
    EXPECT_TRUE(SdlAppHost::translate(key(SDLK_v, KMOD_LCTRL)).paste);
    struct Case {
        const char* name;
        SDL_Event event;
    } cases[] = {{"Ctrl+Q", key(SDLK_q, KMOD_LCTRL)}, {"right Ctrl+Q", key(SDLK_q, KMOD_RCTRL)}, {"close", close}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Application::shared().resetForTesting();
        RunLoop::main().reset();
        SdlAppHost host(SdlAppHost::Options{"coiltrek", {568, 320}, false, true});
        ASSERT_TRUE(host.open());
        int terminations = 0;
        auto token = NotificationCenter::defaultCenter().addObserver(kApplicationWillTerminateNotification,
                                                                     [&](const Notification&) { ++terminations; });
        // Should the event be ignored, the loop still ends, with another status.
        RunLoop::main().schedule(20, [] { Application::shared().quit(99); });
        ASSERT_EQ(SDL_PushEvent(&c.event), 1);
        EXPECT_EQ(host.run(), 0);
        EXPECT_EQ(terminations, 1);
    }
}

namespace sdl_app_host_wheel_test {
class ManyRows : public TableViewDataSource {
public:
    int64_t numberOfRows(TableView&) override { return 40; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, int64_t) override {
        return table.dequeueReusableCell("Row");
    }
};
}  // namespace sdl_app_host_wheel_test

TEST(SdlAppHost, TheMouseWheelAndATouchpadScrollTheListUnderThePointer) {
    SdlAppHost host(SdlAppHost::Options{"coiltrek", {1136, 640}, false, true});
    ASSERT_TRUE(host.open());
    auto screen = std::make_shared<ViewController>();
    screen->setView(make<View>(makeRect(0, 0, 1136, 640)));
    auto table = make<TableView>(makeRect(100, 100, 400, 300));
    table->setRowHeight(50);
    table->registerFactory("Row", [] { return make<TableViewCell>(); });
    auto rows = std::make_shared<sdl_app_host_wheel_test::ManyRows>();
    table->setDataSource(rows);
    screen->view()->addSubview(table);
    host.window().setRootViewController(screen);
    table->reloadData();
    host.window().layoutTree();

    auto wheel = [&](float preciseY, int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = int(preciseY);
        e.wheel.preciseY = preciseY;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        host.handleEvent(e);
    };
    wheel(-1, 300, 250);  // a notch towards the player: down the list
    EXPECT_EQ(table->contentOffset().y, 150);
    wheel(-0.25f, 300, 250);  // a touchpad's smooth scroll
    EXPECT_EQ(table->contentOffset().y, 187.5);
    wheel(2, 300, 250);
    EXPECT_EQ(table->contentOffset().y, 0);
    wheel(-1, 700, 250);  // beside the list: nothing moves
    EXPECT_EQ(table->contentOffset().y, 0);

    // Pages on their first page: a touchpad's small step against it is no drag past it; the
    // steps that add up to a notch are.
    auto pages = make<ScrollView>(makeRect(100, 420, 400, 200));
    pages->setContentSize({1200, 200});
    pages->setPagingEnabled(true);
    screen->view()->addSubview(pages);
    int drags = 0;
    pages->onEndDragging = [&](ScrollView&, bool) { ++drags; };
    wheel(0.5f, 300, 500);
    EXPECT_EQ(drags, 0);
    wheel(0.5f, 300, 500);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(pages->contentOffset().x, 0);
}
