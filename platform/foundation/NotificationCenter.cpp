/*
 * Observers are kept as entries named by id in one vector under a recursive mutex, and addObserver
 * hands back a token whose id later drives remove(). post() first takes a snapshot of the matching
 * ids. It then looks each one up again and calls a shared copy of its handler with the lock
 * released, so a handler may add or remove observers, or post, while delivery runs.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

void ObserverToken::reset() {
    if (m_id != 0) {
        NotificationCenter::defaultCenter().remove(m_id);
        m_id = 0;
    }
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter();  // outlives every token
    return *center;
}

ObserverToken NotificationCenter::addObserver(const std::string& name, Handler handler) {
    std::lock_guard lock(m_mutex);
    uint64_t id = m_nextId++;
    // The handler is shared so that it survives when its entry is removed, or the vector
    // reallocates, while it runs.
    m_entries.push_back({id, name, std::make_shared<Handler>(std::move(handler))});
    return ObserverToken(id);
}

void NotificationCenter::post(const std::string& name, std::any object) {
    std::vector<uint64_t> ids;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& e : m_entries)
            if (e.name == name) ids.push_back(e.id);
    }
    Notification note{name, std::move(object)};
    // Only ids from the snapshot are delivered, so an observer added by a handler is not called by
    // this post.
    for (uint64_t id : ids) {
        std::shared_ptr<Handler> handler;
        {
            std::lock_guard lock(m_mutex);
            auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
            if (it == m_entries.end()) continue;  // removed by an earlier observer
            handler = it->handler;
        }
        (*handler)(note);
    }
}

void NotificationCenter::remove(uint64_t id) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [id](const Entry& e) { return e.id == id; });
}

void NotificationCenter::reset() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

}  // namespace platform
