#pragma once
// Synchronous notifications on the main thread. An observer lives as long as its token.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct Notification {
    std::string name;
    std::any object;  // empty when the notification carries nothing
};

class NotificationCenter;

// Unregisters its observer when destroyed or reset. Move-only.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(ObserverToken&& other) noexcept : m_id(other.m_id) { other.m_id = 0; }
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { reset(); }
    void reset();
    explicit operator bool() const { return m_id != 0; }

private:
    friend class NotificationCenter;
    explicit ObserverToken(uint64_t id) : m_id(id) {}
    uint64_t m_id = 0;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    [[nodiscard]] ObserverToken addObserver(const std::string& name, Handler handler);
    // Delivers at once to every observer registered for the name, in registration order.
    // An observer removed during delivery is not called afterwards.
    void post(const std::string& name, std::any object = {});

    // Drops every observer (tests start clean).
    void reset();

private:
    friend class ObserverToken;
    void remove(uint64_t id);

    struct Entry {
        uint64_t id;
        std::string name;
        std::shared_ptr<Handler> handler;
    };
    std::recursive_mutex m_mutex;
    std::vector<Entry> m_entries;
    uint64_t m_nextId = 1;
};

}  // namespace platform
