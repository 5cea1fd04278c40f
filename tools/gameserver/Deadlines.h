#pragma once
// The HTTP front's clock: one thread that lets parked requests go when their time comes (or when
// woken and ready) and cuts the connections past their deadline (Connections::cutLate), sleeping
// until the next of either, without end while nothing waits.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "tools/gameserver/Deferral.h"

namespace gameserver {

class Connections;

class Deadlines {
public:
    using Clock = std::chrono::steady_clock;
    // Called with a parked connection, on the checker's thread (or in stop()), to serve it again.
    using Resume = std::function<void(void* connection)>;

    Deadlines(Connections& connections, Resume resume);
    ~Deadlines();  // stops
    Deadlines(const Deadlines&) = delete;
    Deadlines& operator=(const Deadlines&) = delete;

    void start();
    // Resumes every parked connection and ends the thread; nothing is parked after it.
    void stop();
    // Parks `connection` until `deferral` ends: `suspend` runs under the lock, so that a stop
    // cannot come between it and the parking. False when stopping (nothing done: serve it now).
    bool park(void* connection, const Deferral& deferral, const std::function<void()>& suspend);
    // Checks the `ready` of every parked request.
    void wake();
    // A connection's deadline: the checker looks again if it comes before its next look.
    void tell(int64_t deadline);

private:
    struct Parked {
        void* connection;
        const Deferral* deferral;  // the request's, which lives while it is parked
    };

    void run();

    Connections& m_connections;
    Resume m_resume;
    std::mutex m_mutex;  // guards the fields below
    std::condition_variable m_changed;
    std::list<Parked> m_parked;
    bool m_running = false;
    bool m_stopping = false;
    bool m_woken = false;
    bool m_rescan = false;  // a deadline earlier than the checker's next look came up
    // When the checker looks next, in Clock ticks (INT64_MAX: only when told); a connection whose
    // deadline comes earlier tells it.
    std::atomic<int64_t> m_nextLook{INT64_MAX};
    std::thread m_thread;
};

}  // namespace gameserver
