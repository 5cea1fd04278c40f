#include "tools/gameserver/Deadlines.h"

#include <algorithm>

#include "tools/gameserver/Connections.h"

namespace gameserver {

namespace {

// The checker looks at the deadlines at most this often.
constexpr auto kTick = std::chrono::milliseconds(50);
constexpr int64_t kNever = INT64_MAX;

int64_t tickCount(Deadlines::Clock::time_point t) {
    return t.time_since_epoch().count();
}

}  // namespace

Deadlines::Deadlines(Connections& connections, Resume resume)
    : m_connections(connections), m_resume(std::move(resume)) {}

Deadlines::~Deadlines() {
    stop();
}

void Deadlines::start() {
    std::lock_guard lock(m_mutex);
    if (m_running) return;
    m_running = true;
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void Deadlines::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (const Parked& p : m_parked) m_resume(p.connection);
        m_parked.clear();
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_mutex);
    m_running = false;
}

bool Deadlines::park(void* connection, const Deferral& deferral, const std::function<void()>& suspend) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping) return false;
        suspend();
        m_parked.push_back({connection, &deferral});
        // The checker sleeps until the next time it knew of: this one may come first.
        if (tickCount(deferral.until) < m_nextLook.load()) m_rescan = true;
    }
    m_changed.notify_all();
    return true;
}

void Deadlines::wake() {
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_changed.notify_all();
}

void Deadlines::tell(int64_t deadline) {
    if (deadline >= m_nextLook.load()) return;
    {
        std::lock_guard lock(m_mutex);
        m_rescan = true;
    }
    m_changed.notify_all();
}

void Deadlines::run() {
    std::unique_lock lock(m_mutex);
    int64_t nextDeadline = kNever;
    auto lastScan = Clock::now();
    while (!m_stopping) {
        auto next = Clock::time_point::max();
        if (nextDeadline != kNever) next = Clock::time_point(Clock::duration(nextDeadline));
        for (const Parked& p : m_parked) next = std::min(next, p.deferral->until);
        m_nextLook = next == Clock::time_point::max() ? kNever : tickCount(next);
        m_changed.wait_until(lock, next, [&] { return m_stopping || m_woken || m_rescan; });
        // New deadlines come with new connections and ended replies, and lie a request's
        // deadline ahead: under a stream of them, one look per tick is soon enough.
        if (m_rescan && !m_woken) m_changed.wait_until(lock, lastScan + kTick, [&] { return m_stopping || m_woken; });
        if (m_stopping) break;
        const bool wake = m_woken;
        m_woken = false;
        m_rescan = false;
        // Deadlines that come up during this look tell the checker to look again.
        m_nextLook = kNever;
        const auto now = Clock::now();
        for (auto it = m_parked.begin(); it != m_parked.end();) {
            const Deferral& deferral = *it->deferral;
            if (now >= deferral.until || (wake && deferral.ready && deferral.ready())) {
                m_resume(it->connection);
                it = m_parked.erase(it);
            } else {
                ++it;
            }
        }
        lock.unlock();
        nextDeadline = m_connections.cutLate(tickCount(now));
        lastScan = now;
        lock.lock();
    }
}

}  // namespace gameserver
