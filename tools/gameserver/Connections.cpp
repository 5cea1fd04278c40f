#include "tools/gameserver/Connections.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace gameserver {

namespace {

// Sent as it is to a connection cut at its deadline, just before it closes.
constexpr const char* kTimedOut = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

}  // namespace

void Connections::add(Entry* entry) {
    std::lock_guard lock(m_mutex);
    m_entries.insert(entry);
    // Near the limit, the connections idle longest make room, so that a new client is taken at
    // once rather than when an idle one times out.
    if (m_entries.size() > m_limit - m_limit / 8) cutLongestIdle(entry);
}

void Connections::remove(Entry* entry) {
    std::lock_guard lock(m_mutex);
    m_entries.erase(entry);
}

size_t Connections::size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

// A batch at a time, so that the connections that come next find room without a look at all
// the others.
void Connections::cutLongestIdle(const Entry* spare) {
    std::vector<Entry*> idle;
    idle.reserve(m_entries.size());
    for (Entry* e : m_entries)
        if (e != spare && e->state.load() == Entry::Waiting) idle.push_back(e);
    const size_t batch = std::min(idle.size(), std::max<size_t>(1, m_limit / 64));
    auto idleLonger = [](const Entry* a, const Entry* b) { return a->idleSince.load() < b->idleSince.load(); };
    std::nth_element(idle.begin(), idle.begin() + static_cast<ptrdiff_t>(batch), idle.end(), idleLonger);
    for (size_t i = 0; i < batch; ++i) {
        int waiting = Entry::Waiting;
        if (idle[i]->state.compare_exchange_strong(waiting, Entry::Cut)) ::shutdown(idle[i]->fd, SHUT_RDWR);
    }
}

int64_t Connections::cutLate(int64_t now) {
    int64_t next = INT64_MAX;
    std::lock_guard lock(m_mutex);
    for (Entry* e : m_entries) {
        int state = e->state.load();
        if (state != Entry::Waiting && state != Entry::Receiving) continue;
        const int64_t deadline = e->deadline.load();
        if (now < deadline) {
            next = std::min(next, deadline);
            continue;
        }
        if (!e->state.compare_exchange_strong(state, Entry::Cut)) continue;
        (void)::send(e->fd, kTimedOut, std::strlen(kTimedOut), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(e->fd, SHUT_RDWR);
    }
    return next;
}

}  // namespace gameserver
