#pragma once
// The HTTP front's open connections, as its deadline checker sees them: each one's state and
// deadline, the requests cut when they pass it, and room made near the connection limit by
// cutting the connections idle longest.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace gameserver {

class Connections {
public:
    struct Entry {
        enum State : int { Waiting, Receiving, Serving, Cut };
        int fd = -1;  // the library's: only shut down here, never closed
        std::atomic<int> state{Waiting};
        std::atomic<int64_t> deadline{0};   // of the request under way, in steady clock ticks
        std::atomic<int64_t> idleSince{0};  // the connection's opening or the end of its last reply
    };

    // Past seven eighths of `limit`, each connection added cuts a batch of the idle ones.
    void setLimit(size_t limit) { m_limit = limit; }
    void add(Entry* entry);
    void remove(Entry* entry);
    // Answers 408 to the requests (or the connections waiting for one) past their deadline and
    // closes them; the earliest deadline still to come (INT64_MAX: none).
    int64_t cutLate(int64_t now);
    size_t size() const;

private:
    // Under m_mutex.
    void cutLongestIdle(const Entry* spare);

    size_t m_limit = 4096;
    mutable std::mutex m_mutex;
    std::unordered_set<Entry*> m_entries;
};

}  // namespace gameserver
