/*
 * Implements the main-thread RunLoop, the background WorkerPool and DispatchGroup. Any thread can
 * post tasks into a locked queue; runPending drains that queue on the main thread and then runs
 * the due timers. The timers are keyed by id and timed on the injectable Clock. WorkerPool threads
 * take submitted tasks from their own queue. DispatchGroup counts enter and leave calls and posts
 * its waiting tasks to RunLoop::main() once the count reaches zero.
 */
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"

namespace platform {

RunLoop& RunLoop::main() {
    static RunLoop* loop = new RunLoop();  // lives for the whole process
    return *loop;
}

void RunLoop::bindToCurrentThread() {
    std::lock_guard lock(m_mutex);
    m_mainThread = std::this_thread::get_id();
}

bool RunLoop::isMainThread() const {
    std::lock_guard lock(m_mutex);
    return std::this_thread::get_id() == m_mainThread;
}

void RunLoop::post(Task task) {
    // The waker is copied under the lock and called after it is released, so a waker that posts or
    // takes the lock cannot deadlock; notify_all wakes runUntil and waitForWork.
    std::function<void()> waker;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(task));
        waker = m_waker;
    }
    m_wake.notify_all();
    if (waker) waker();
}

void RunLoop::setWaker(std::function<void()> waker) {
    std::lock_guard lock(m_mutex);
    m_waker = std::move(waker);
}

double RunLoop::secondsToNextTimer() const {
    std::lock_guard lock(m_mutex);
    if (m_timers.empty()) return -1;
    // The map is ordered by id rather than by due time, so finding the earliest timer takes a full
    // scan.
    double due = m_timers.begin()->second.due;
    for (const auto& [id, timer] : m_timers) due = std::min(due, timer.due);
    // An overdue timer gives 0, not a negative value: with due 10.0 and now 10.5 the result is
    // max(0, -0.5) = 0.
    return std::max(0.0, due - Clock::current().now());
}

uint64_t RunLoop::schedule(double delaySeconds, Task task) {
    std::lock_guard lock(m_mutex);
    uint64_t id = m_nextTimerId++;
    // A negative delay is clamped to zero, so the timer is due at once and never earlier than now.
    m_timers.emplace(id, Timer{Clock::current().now() + std::max(0.0, delaySeconds), std::move(task)});
    return id;
}

void RunLoop::cancel(uint64_t timerId) {
    std::lock_guard lock(m_mutex);
    m_timers.erase(timerId);
}

bool RunLoop::hasPendingTimers() const {
    std::lock_guard lock(m_mutex);
    return !m_timers.empty();
}

size_t RunLoop::runDueTimers() {
    size_t ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(m_mutex);
            double now = Clock::current().now();
            auto best = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                // This picks the earliest due timer among those already due. The strict < keeps
                // the lower id on ties: with ids 1 and 2 both due at 3.0, id 1 runs first.
                if (it->second.due <= now && (best == m_timers.end() || it->second.due < best->second.due)) best = it;
            }
            if (best == m_timers.end()) break;
            task = std::move(best->second.task);
            // The task is removed and run outside the lock, so it can schedule or cancel timers.
            // The scan is repeated on every pass, so a zero-delay timer scheduled by a task also
            // runs in this same call.
            m_timers.erase(best);
        }
        if (task) task();
        ++ran;
    }
    return ran;
}

size_t RunLoop::runPending() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(m_mutex);
        // Swapping takes the current batch under the lock. Tasks posted while the batch runs wait
        // for the next call, so a task that reposts itself cannot keep this loop running forever.
        batch.swap(m_queue);
    }
    size_t ran = 0;
    for (auto& task : batch) {
        if (task) task();
        ++ran;
    }
    // Queued tasks always run before the timers that are due.
    return ran + runDueTimers();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    // The timeout uses the real steady clock, not the injectable Clock, so a frozen test clock
    // still ends the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    for (;;) {
        runPending();
        if (done()) return true;
        // At the deadline, done() is checked once more and its value is returned.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::unique_lock lock(m_mutex);
        // Timers do not notify, so the 2 ms bound caps how late a timer that comes due during the
        // wait can run.
        m_wake.wait_for(lock, std::chrono::milliseconds(2), [this] { return !m_queue.empty(); });
    }
}

void RunLoop::quit() {
    std::function<void()> waker;
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        waker = m_waker;
    }
    m_wake.notify_all();
    if (waker) waker();
}

bool RunLoop::quitRequested() const {
    std::lock_guard lock(m_mutex);
    return m_quit;
}

void RunLoop::waitForWork(double seconds) {
    std::unique_lock lock(m_mutex);
    // Unlike runUntil's wait, this one also ends early on quit().
    m_wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !m_queue.empty() || m_quit; });
}

void RunLoop::reset() {
    std::deque<Task> dropped;
    std::map<uint64_t, Timer> droppedTimers;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_queue);
        // The queue and timers are swapped into locals; those locals are destroyed when the
        // function returns.
        droppedTimers.swap(m_timers);
        m_quit = false;
    }
    // Destroyed outside the lock: a task's captures may post or cancel in their destructors.
}

WorkerPool& WorkerPool::shared() {
    static WorkerPool pool;
    return pool;
}

WorkerPool::WorkerPool() {
    // Two to four threads: a hardware_concurrency of 0 gives 2 and 16 gives 4.
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < n; ++i) m_threads.emplace_back([this] { loop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    for (auto& t : m_threads) t.join();
}

void WorkerPool::submit(Task task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_cv.notify_one();
}

void WorkerPool::loop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
            // Once stopping, workers still run every queued task; a thread exits only when the
            // queue is empty.
            if (m_tasks.empty()) return;  // stopping and drained
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // A std::exception from a task is logged, and the worker goes on to the next task.
        try {
            task();
        } catch (const std::exception& e) {
            Log::error(std::string("background task failed: ") + e.what());
        }
    }
}

void DispatchGroup::enter() {
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void DispatchGroup::leave() {
    std::unique_lock lock(m_mutex);
    // An unmatched leave is logged and ignored, so the count never goes below zero.
    if (m_count <= 0) {
        Log::error("DispatchGroup: leave without enter");
        return;
    }
    --m_count;
    fireIfDone(lock);
}

void DispatchGroup::notify(Task task) {
    std::unique_lock lock(m_mutex);
    m_waiters.push_back(std::move(task));
    // If the count is already zero, the new task is posted at once.
    fireIfDone(lock);
}

void DispatchGroup::fireIfDone(std::unique_lock<std::mutex>& lock) {
    if (m_count != 0 || m_waiters.empty()) return;
    std::vector<Task> waiters;
    waiters.swap(m_waiters);
    // The group's lock is released before posting, so post and its waker never run under it; the
    // waiting tasks are posted in the order they were added.
    lock.unlock();
    for (auto& w : waiters) RunLoop::main().post(std::move(w));
}

}  // namespace platform
