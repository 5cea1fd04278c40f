#pragma once
// The main thread's run loop: a thread-safe task queue and one-shot timers on the
// injectable clock. Everything that touches state runs here.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace platform {

using Task = std::function<void()>;

class RunLoop {
public:
    static RunLoop& main();

    // The calling thread becomes the main thread (the app's main() and the test runner do this).
    void bindToCurrentThread();
    bool isMainThread() const;

    // Queues a task from any thread; it runs on the main thread in posting order.
    void post(Task task);

    // One-shot timer, main thread only: runs `task` once the clock has moved `delaySeconds` on.
    uint64_t schedule(double delaySeconds, Task task);
    void cancel(uint64_t timerId);
    bool hasPendingTimers() const;

    // Runs the queued tasks and the timers that are due now; returns how many ran.
    size_t runPending();
    // Processes work until `done()` is true or `timeoutSeconds` of real time have passed.
    // Returns done()'s final value.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);

    // The app's loop: runs until quit(), calling `idle` between batches (the frame tick).
    void quit();
    bool quitRequested() const;
    // Waits up to `seconds` for posted work (used by a frame loop to sleep).
    void waitForWork(double seconds);
    // Called from the posting thread after each post and quit: a loop that sleeps elsewhere
    // (on the window system's events) is woken with it. Must be safe on any thread.
    void setWaker(std::function<void()> waker);
    // Seconds of the clock until the next timer is due (0 when one is due now); a negative
    // value when there is no timer.
    double secondsToNextTimer() const;

    // Drops every queued task and timer and clears a quit request (tests start clean).
    void reset();

private:
    RunLoop() = default;
    size_t runDueTimers();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    std::thread::id m_mainThread = std::this_thread::get_id();
    bool m_quit = false;

    struct Timer {
        double due;
        Task task;
    };
    std::map<uint64_t, Timer> m_timers;  // by id; ids grow, so equal due times keep order
    uint64_t m_nextTimerId = 1;
    std::function<void()> m_waker;
};

// Background work whose result comes back on the main queue.
class WorkerPool {
public:
    static WorkerPool& shared();
    void submit(Task task);
    ~WorkerPool();

private:
    WorkerPool();
    void loop();
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Task> m_tasks;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

// Runs `work` on a worker thread, then `done(result)` on the main thread.
template <typename T>
void runInBackground(std::function<T()> work, std::function<void(T)> done) {
    WorkerPool::shared().submit([work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<T>(work());
        RunLoop::main().post([done = std::move(done), result] { done(std::move(*result)); });
    });
}

// Counts outstanding work; notify() runs its block on the main queue once the count is zero.
class DispatchGroup : public std::enable_shared_from_this<DispatchGroup> {
public:
    static std::shared_ptr<DispatchGroup> create() { return std::shared_ptr<DispatchGroup>(new DispatchGroup()); }
    void enter();
    void leave();
    void notify(Task task);

private:
    DispatchGroup() = default;
    void fireIfDone(std::unique_lock<std::mutex>& lock);
    std::mutex m_mutex;
    int m_count = 0;
    std::vector<Task> m_waiters;
};

}  // namespace platform
