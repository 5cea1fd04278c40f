/*
 * Holds the process-wide clock in one shared slot that current() reads atomically and install()
 * swaps atomically; it starts as the system clock. Each replaced clock is pushed onto a list that
 * only grows, so a reference returned by current() stays valid.
 */
#include "platform/foundation/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace platform {
namespace {
std::shared_ptr<Clock>& slot() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
}  // namespace

Clock& Clock::current() {
    return *std::atomic_load(&slot());
}

void Clock::install(std::shared_ptr<Clock> clock) {
    // Replaced clocks stay alive: a reader on another thread may still hold a reference.
    static std::vector<std::shared_ptr<Clock>> retired;
    static std::mutex mutex;
    std::shared_ptr<Clock> next = clock ? std::move(clock) : std::make_shared<SystemClock>();
    std::lock_guard lock(mutex);
    retired.push_back(std::atomic_exchange(&slot(), next));
}

double SystemClock::now() const {
    using namespace std::chrono;
    // The steady clock's epoch is arbitrary, so only differences between two now() readings mean
    // anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::wallMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace platform
