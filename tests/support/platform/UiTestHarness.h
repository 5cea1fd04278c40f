#pragma once
// Shared by the toolkit's tests and the screens' tests: a clean toolkit state before every
// test, a manual clock, a key window, and helpers to drive touches and time.
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Window.h"
#include "tests/support/TestEnvironment.h"

namespace uitest {

inline const bool kToolkitResetRegistered = testenv::registerReset([] {
    platform::ui::Responder::resetForTesting();
    platform::ui::Keyboard::shared().resetForTesting();
    platform::ui::Application::shared().resetForTesting();
    platform::ui::Pasteboard::resetForTesting();
});

class Harness {
public:
    explicit Harness(platform::Size size = {1136, 640}) {
        clock = std::make_shared<platform::ManualClock>();
        platform::Clock::install(clock);
        window = std::make_shared<platform::ui::Window>(size, 1.0);
        window->makeKeyAndVisible();
    }
    ~Harness() { platform::Clock::install(nullptr); }

    // Moves time on and runs everything that became due (timers, posted tasks, completions).
    void advance(double seconds) {
        double step = 1.0 / 120;
        while (seconds > 1e-9) {
            double s = std::min(step, seconds);
            clock->advance(s);
            seconds -= s;
            drain();
        }
    }
    void drain() {
        for (int i = 0; i < 100 && platform::RunLoop::main().runPending() > 0; ++i) {
        }
    }
    void tap(platform::Point p, int64_t id = 1) {
        window->touchDown(id, p);
        window->touchUp(id, p);
    }
    void drag(platform::Point from, platform::Point to, int steps = 10, double seconds = 0.2, int64_t id = 1) {
        window->touchDown(id, from);
        for (int i = 1; i <= steps; ++i) {
            clock->advance(seconds / steps);
            window->touchMove(id, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        }
        window->touchUp(id, to);
    }

    std::shared_ptr<platform::ManualClock> clock;
    std::shared_ptr<platform::ui::Window> window;
};

}  // namespace uitest
