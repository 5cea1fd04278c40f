#include "tools/gameserver/Connections.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"

namespace gameserver {

namespace {

// Sent as they are to a connection cut, just before it closes.
const std::string kTimedOut = Connections::rawReply("408 Request Timeout", "", "the request did not arrive in time\n");
const std::string kNoRoom = Connections::rawReply("503 Service Unavailable", "Retry-After: 1\r\n",
                                                  "the server is at its connection limit and closed this connection\n");
const std::string kNotHttp =
    Connections::rawReply("400 Bad Request", "",
                          "the request is refused for its framing: a request line that is not HTTP "
                          "(a method, a target and an HTTP version, a space between each)\n");
// A quiet spell this long ends an episode of cuts for room.
constexpr int64_t kEpisodeGap = std::chrono::steady_clock::duration(std::chrono::seconds(5)).count();

// Bytes the client has sent that the library has not read yet.
int unread(int fd) {
    int bytes = 0;
    return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : 0;
}

}  // namespace

std::string Connections::rawReply(const std::string& status, const std::string& headers, const std::string& text) {
    return "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + headers +
           "Content-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(text.size()) + "\r\n\r\n" +
           text;
}

void Connections::sendRaw(int fd, const std::string& reply, int how) {
    (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, how);
}

void Connections::closing(const Entry& entry, uint32_t quietMs) {
    if (entry.state.load() == Entry::Cut) return;
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(entry.fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        size < offsetof(tcp_info, tcpi_bytes_sent) + sizeof info.tcpi_bytes_sent || info.tcpi_notsent_bytes > 0 ||
        info.tcpi_last_data_recv >= quietMs)
        return;
    // A new connection: bytes came and none went. One kept alive: the client sent after the
    // server's last reply (the system's clock counts in ticks of a few milliseconds, so a
    // client that sends again within one is not answered).
    const bool unanswered = entry.answered.load() ? info.tcpi_last_data_recv < info.tcpi_last_data_sent
                                                  : info.tcpi_bytes_received > 0 && info.tcpi_bytes_sent == 0;
    if (!unanswered) return;
    sendRaw(entry.fd, kNotHttp, SHUT_WR);
}

Connections::~Connections() {
    std::lock_guard lock(m_mutex);
    endEpisode();
}

void Connections::add(Entry* entry, int64_t now) {
    std::lock_guard lock(m_mutex);
    m_entries.insert(entry);
    // Near the limit, the connections that hold the server for least make room, so that a new
    // client is taken at once rather than when one of them times out.
    if (m_entries.size() > m_room.limit - m_room.limit / 8) cutForRoom(entry, now);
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
// the others; of those that may be cut, the ones held longest go first. Within the last
// sixteenth of the limit, connections still in their grace may go too, after all the others:
// the library would refuse the next ones anyway.
void Connections::cutForRoom(const Entry* spare, int64_t now) {
    const auto second = std::chrono::steady_clock::duration(std::chrono::seconds(1)).count();
    const bool full = m_entries.size() > m_room.limit - m_room.limit / 16;
    // Lower goes first: 0 held past its grace with no request answered (never asked, slow or
    // long unfinished), 1 kept alive and idle past its grace, then, near the very limit only,
    // those in their grace: 2 not yet answered, 3 kept alive.
    std::vector<std::pair<int, Entry*>> cuttable;
    cuttable.reserve(m_entries.size());
    for (Entry* e : m_entries) {
        if (e == spare) continue;
        const int state = e->state.load();
        const int64_t held = now - e->idleSince.load();
        const bool kept = e->answered.load();
        bool ripe = false;
        if (state == Entry::Waiting) {
            ripe = held >= m_room.grace;
        } else if (state == Entry::Receiving) {
            const int64_t receiving = now - e->bodySince.load();
            const bool slow = receiving >= m_room.grace &&
                              static_cast<double>(e->bodyBytes.load()) * static_cast<double>(second) <
                                  static_cast<double>(m_room.floorBytesPerSecond) * static_cast<double>(receiving);
            ripe = slow || held >= m_room.longHold;
        } else {
            continue;
        }
        const bool idleKept = kept && state == Entry::Waiting;
        if (ripe || full) cuttable.emplace_back((ripe ? 0 : 2) + (idleKept ? 1 : 0), e);
    }
    const size_t batch = std::min(cuttable.size(), std::max<size_t>(1, m_room.limit / 64));
    auto first = [](const std::pair<int, Entry*>& a, const std::pair<int, Entry*>& b) {
        return a.first != b.first ? a.first < b.first : a.second->idleSince.load() < b.second->idleSince.load();
    };
    std::partial_sort(cuttable.begin(), cuttable.begin() + static_cast<ptrdiff_t>(batch), cuttable.end(), first);
    size_t cut = 0;
    for (size_t i = 0; i < batch; ++i) {
        Entry* e = cuttable[i].second;
        int state = e->state.load();
        // A waiting connection whose next request has come, unread yet, is not idle.
        if (state == Entry::Waiting && unread(e->fd) > 0) continue;
        if (state != Entry::Waiting && state != Entry::Receiving) continue;
        const bool idleKept = state == Entry::Waiting && e->answered.load();
        if (!e->state.compare_exchange_strong(state, Entry::Cut)) continue;
        // A connection kept alive with no request under way is closed as an idle one times out
        // (its client opens another); the others are told why.
        if (idleKept)
            ::shutdown(e->fd, SHUT_RDWR);
        else
            sendRaw(e->fd, kNoRoom, SHUT_RDWR);
        ++cut;
    }
    if (cut == 0) return;
    if (m_episodeCuts == 0)
        platform::Log::warning("gameserver: near the connection limit (" + std::to_string(m_entries.size()) + " of " +
                               std::to_string(m_room.limit) + " open): cutting those that hold it longest");
    m_episodeCuts += cut;
    m_lastCut = now;
}

void Connections::endEpisode() {
    if (m_episodeCuts == 0) return;
    platform::Log::warning("gameserver: " + std::to_string(m_episodeCuts) +
                           " connections cut to make room near the connection limit");
    m_episodeCuts = 0;
}

int64_t Connections::cutLate(int64_t now) {
    int64_t next = INT64_MAX;
    std::lock_guard lock(m_mutex);
    if (m_episodeCuts > 0 && now - m_lastCut >= kEpisodeGap) endEpisode();
    for (Entry* e : m_entries) {
        int state = e->state.load();
        if (state != Entry::Waiting && state != Entry::Receiving) continue;
        const int64_t deadline = e->deadline.load();
        if (now < deadline) {
            next = std::min(next, deadline);
            continue;
        }
        if (!e->state.compare_exchange_strong(state, Entry::Cut)) continue;
        sendRaw(e->fd, kTimedOut, SHUT_RDWR);
    }
    if (m_episodeCuts > 0) next = std::min(next, m_lastCut + kEpisodeGap);
    return next;
}

}  // namespace gameserver
