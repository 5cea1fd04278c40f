#pragma once
// Injectable time: a monotonic clock for timers and animations, and a wall clock.
#include <cstdint>
#include <memory>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds since an arbitrary origin.
    virtual double now() const = 0;
    // Wall-clock milliseconds since 1970.
    virtual int64_t wallMillis() const = 0;

    // The installed clock (the system's, unless a test installed another).
    static Clock& current();
    static void install(std::shared_ptr<Clock> clock);  // nullptr restores the system clock
};

class SystemClock : public Clock {
public:
    double now() const override;
    int64_t wallMillis() const override;
};

// A clock that moves only when told to.
class ManualClock : public Clock {
public:
    double now() const override { return m_now; }
    int64_t wallMillis() const override { return m_wall; }
    void advance(double seconds) {
        m_now += seconds;
        m_wall += static_cast<int64_t>(seconds * 1000.0);
    }
    void advanceWallMillis(int64_t ms) { m_wall += ms; }
    void setWallMillis(int64_t ms) { m_wall = ms; }

private:
    double m_now = 1000.0;
    int64_t m_wall = 1'700'000'000'000;
};

}  // namespace platform
