/*
 * Tests of the main run loop. Work posted from any thread runs on the main thread in posting
 * order. Timers fire by the installed Clock, so a ManualClock can step time by hand. The loop
 * reports the next timer's delay and calls a waker when work is posted. runInBackground and
 * DispatchGroup deliver their results through the same main queue, so each test drains it with
 * runPending or runUntil.
 */
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"

using namespace platform;

TEST(RunLoop, TasksPostedFromAnotherThreadRunOnTheMainThreadInOrder) {
    std::vector<int> seen;
    std::atomic<bool> wrongThread{false};
    std::thread t([&] {
        for (int i = 0; i < 5; ++i)
            RunLoop::main().post([&, i] {
                if (!RunLoop::main().isMainThread()) wrongThread = true;
                seen.push_back(i);
            });
    });
    t.join();
    // runUntil pumps the loop until the predicate holds or 2.0 seconds pass. All five posts
    // finished before join, so all five tasks are already waiting in the queue.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return seen.size() == 5; }, 2.0));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(wrongThread);
}

TEST(RunLoop, TimersFollowTheInstalledClockAndCanBeCancelled) {
    auto clock = std::make_shared<ManualClock>();
    Clock::install(clock);
    std::vector<std::string> fired;
    // The 0.5 timer is scheduled before the 0.2 one, so the firing order shows that due time, not
    // scheduling order, decides.
    RunLoop::main().schedule(0.5, [&] { fired.push_back("b"); });
    RunLoop::main().schedule(0.2, [&] { fired.push_back("a"); });
    uint64_t cancelled = RunLoop::main().schedule(0.3, [&] { fired.push_back("never"); });
    RunLoop::main().cancel(cancelled);

    RunLoop::main().runPending();
    EXPECT_TRUE(fired.empty());
    // With the manual clock at 0.2, only the 0.2 timer is due. The cancelled 0.3 timer never
    // fires, even after the clock reaches 1.2.
    clock->advance(0.2);
    RunLoop::main().runPending();
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
    clock->advance(1.0);
    RunLoop::main().runPending();
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(RunLoop::main().hasPendingTimers());
    Clock::install(nullptr);
}

// A loop that sleeps on something else than the run loop (the window system's events) learns
// when the next timer is due and is woken by work posted from any thread.
TEST(RunLoop, ASleeperKnowsTheNextTimerAndIsWokenByPostedWork) {
    auto clock = std::make_shared<ManualClock>();
    Clock::install(clock);
    // A negative value means no timer is pending.
    EXPECT_LT(RunLoop::main().secondsToNextTimer(), 0) << "no timer";
    uint64_t later = RunLoop::main().schedule(2.0, [] {});
    RunLoop::main().schedule(0.5, [] {});
    EXPECT_NEAR(RunLoop::main().secondsToNextTimer(), 0.5, 1e-9);
    clock->advance(0.8);
    // Past the due time the delay is 0, never negative, although 0.5 - 0.8 would be -0.3.
    EXPECT_DOUBLE_EQ(RunLoop::main().secondsToNextTimer(), 0) << "one is due now";
    RunLoop::main().runPending();
    // After the 0.5 timer runs, the 2.0 timer remains, due in 2.0 - 0.8 = 1.2 seconds.
    EXPECT_NEAR(RunLoop::main().secondsToNextTimer(), 1.2, 1e-9);
    RunLoop::main().cancel(later);

    std::atomic<int> wakes{0};
    // One post from another thread must call the waker exactly once. The count is read after join,
    // so there is no race on it.
    RunLoop::main().setWaker([&] { ++wakes; });
    std::thread t([] { RunLoop::main().post([] {}); });
    t.join();
    EXPECT_EQ(wakes, 1);
    RunLoop::main().setWaker(nullptr);
    // The posted empty task is drained so that it cannot run during a later test.
    RunLoop::main().runPending();
    Clock::install(nullptr);
}

TEST(RunLoop, BackgroundWorkReturnsItsResultOnTheMainQueue) {
    std::optional<int> result;
    std::atomic<bool> workOnMain{true};
    runInBackground<int>(
        [&] {
            // The work runs off the main thread, which workOnMain records. The completion handler
            // checks that it runs on the main thread.
            workOnMain = RunLoop::main().isMainThread();
            return 42;
        },
        [&](int v) {
            EXPECT_TRUE(RunLoop::main().isMainThread());
            result = v;
        });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return result.has_value(); }, 2.0));
    EXPECT_EQ(*result, 42);
    EXPECT_FALSE(workOnMain);
}

TEST(DispatchGroup, NotifiesOnceAllWorkHasLeftAndAtOnceWhenEmpty) {
    auto group = DispatchGroup::create();
    int notified = 0;
    for (int i = 0; i < 3; ++i) group->enter();
    group->notify([&] { ++notified; });
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) workers.emplace_back([group] { group->leave(); });
    for (auto& w : workers) w.join();
    // notify was registered while three entries remained. The three leaves from worker threads
    // bring the count to zero, and the callback then arrives through the main queue.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return notified == 1; }, 2.0));

    auto empty = DispatchGroup::create();
    bool emptyNotified = false;
    empty->notify([&] { emptyNotified = true; });
    EXPECT_FALSE(emptyNotified);  // never synchronous: it comes through the main queue
    RunLoop::main().runPending();
    EXPECT_TRUE(emptyNotified);
    EXPECT_EQ(notified, 1);
}
