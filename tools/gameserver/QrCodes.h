#pragma once
// The share page's QR codes, one per address the server answers on (its own host and port, and
// the loopback names when it listens there). A code is named by the server when it hands out its
// URL: the name carries the address and a digest of it keyed with a secret of this process, so
// that a name the server did not make is refused before anything is drawn. A request that
// reaches the server under any other name is handed the code of its first address, so there are
// only as many codes as addresses, and once drawn they stay kept: no client can push a player's
// code out with codes of its own. Codes are drawn on a thread of their own, from a short queue,
// and the latest few are kept.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gameserver {

class QrCodes {
public:
    static constexpr size_t kKept = 64;    // codes kept drawn
    static constexpr size_t kQueued = 64;  // codes waiting to be drawn, at most

    QrCodes();
    ~QrCodes();  // ends the drawing thread
    QrCodes(const QrCodes&) = delete;
    QrCodes& operator=(const QrCodes&) = delete;

    // Called on the drawing thread after each code is drawn (or fails to be).
    void setOnDrawn(std::function<void()> onDrawn);

    // The addresses ("host:port", lower-case, IPv6 hosts in brackets) the server answers on; the
    // first stands for any other. Until they are set (a store without a server), every address
    // counts as one of them.
    void setAuthorities(std::vector<std::string> authorities);

    // The picture name of the code for the share page at `authority` ("host:port", in any letter
    // case; without a port, port 80) when it is one of the server's addresses, else at its first.
    std::string nameFor(const std::string& authority) const;

    enum class Found {
        Kept,     // `png` holds it
        Queued,   // being drawn: ask again once drawn
        Busy,     // too many waiting to be drawn: ask again later
        Unknown,  // not a name this server made
    };
    Found find(const std::string& name, std::shared_ptr<const std::string>& png);
    // The kept picture of `name`, or null; draws nothing and keeps the order of the kept ones.
    std::shared_ptr<const std::string> kept(const std::string& name) const;
    // find() and then waits for the drawing: the picture, or null for a name not made here.
    std::shared_ptr<const std::string> draw(const std::string& name);

    size_t keptCount() const;
    uint64_t drawings() const;  // codes drawn so far

private:
    // The name of the code for exactly `authority`.
    std::string signedName(const std::string& authority) const;
    // The address a name was made for, when the name is one of ours.
    bool authorityOf(const std::string& name, std::string& authority) const;
    void drawQueued();

    std::string m_key;
    mutable std::mutex m_authoritiesMutex;  // guards m_authorities
    std::vector<std::string> m_authorities;
    mutable std::mutex m_mutex;  // guards the fields below
    std::condition_variable m_changed;
    std::list<std::pair<std::string, std::shared_ptr<const std::string>>> m_kept;  // the latest used last
    std::unordered_map<std::string, decltype(m_kept)::iterator> m_byName;
    std::list<std::string> m_queue;
    std::unordered_set<std::string> m_pending;  // queued or being drawn
    std::unordered_set<std::string> m_failed;   // drawn to nothing since it was last asked for
    std::function<void()> m_onDrawn;
    uint64_t m_drawings = 0;
    bool m_stopping = false;
    std::thread m_drawer;
};

}  // namespace gameserver
