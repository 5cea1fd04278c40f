#pragma once
// The HTTP front's open connections, as its deadline checker sees them: each one's state and
// deadline, the requests cut when they pass it, and room made near the connection limit by
// cutting, a batch at a time, the connections that hold the server longest for the least.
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
        std::atomic<int64_t> deadline{0};    // of the request under way, in steady clock ticks
        std::atomic<int64_t> idleSince{0};   // the connection's opening or the end of its last reply
        std::atomic<int64_t> bodySince{0};   // when the request's headers were in
        std::atomic<uint64_t> bodyBytes{0};  // of the request's body so far
        std::atomic<bool> answered{false};   // a request of it has been answered
        // A request of it ended without a reply (its own library thread only).
        bool requestLost = false;
    };

    // How near the limit a connection may be cut, and which. A connection that has just opened,
    // or just been answered, has `grace` for its next request's headers. After that it may be
    // cut for room while it waits for a request, while its body comes slower than
    // `floorBytesPerSecond` (measured from the end of its headers, once `grace` has passed), or
    // once it has held the server `longHold` without finishing a request. Those that have had
    // no request answered go before those kept alive between requests, the ones held longest
    // first. A request whose headers and body are in is never cut.
    struct Room {
        size_t limit = 4096;  // past seven eighths of it, each connection added cuts a batch
        int64_t grace = 0;    // steady clock ticks, as the two below
        int64_t longHold = 0;
        uint64_t floorBytesPerSecond = 4096;
    };

    // The library is closing the connection, and no request of it ended without a reply. When
    // the client's last bytes came after the last the server sent, less than `quietMs` ago, and
    // the library is sending nothing, it has refused a request line it cannot read, which it
    // does without a word: answered 400 here.
    static void closing(const Entry& entry, uint32_t quietMs);
    // A reply written straight to a connection's socket, where the library takes none: its
    // status, a plain-text body naming the problem, and `Connection: close`.
    static std::string rawReply(const std::string& status, const std::string& headers, const std::string& text);
    // Sends it without waiting, then shuts the socket `how` (SHUT_WR, or SHUT_RDWR to wake the
    // library's read as well).
    static void sendRaw(int fd, const std::string& reply, int how);

    ~Connections();  // says the cuts of an episode not yet said
    void setRoom(const Room& room) { m_room = room; }
    void add(Entry* entry, int64_t now);
    void remove(Entry* entry);
    // Answers 408 to the requests (or the connections waiting for one) past their deadline and
    // closes them; the earliest deadline still to come (INT64_MAX: none). Ends an episode of
    // cuts for room that has been quiet a while, with one log line.
    int64_t cutLate(int64_t now);
    size_t size() const;

private:
    // Under m_mutex.
    void cutForRoom(const Entry* spare, int64_t now);
    void endEpisode();

    Room m_room;
    mutable std::mutex m_mutex;
    std::unordered_set<Entry*> m_entries;
    // The cuts for room since the last log line, and when the latest was.
    size_t m_episodeCuts = 0;
    int64_t m_lastCut = 0;
};

}  // namespace gameserver
