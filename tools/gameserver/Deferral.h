#pragma once
// A reply that waits: what the handler asks the HTTP front to wait for before it serves the
// request again.
#include <chrono>
#include <functional>

namespace gameserver {

// What the handler asks the server to wait for before serving the request again (as resumed):
// until `until`, or until `ready()` holds when wake() is called, whichever comes first.
struct Deferral {
    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
    std::function<bool()> ready;
    std::function<void()> onResume;  // runs once: before the request is served again, or as its connection ends
};

}  // namespace gameserver
