#pragma once
// Keeps a second copy of the program off the same stores: an exclusive lock (flock) on a file
// in the folder, held while the object lives. The system drops it when the process ends, by a
// crash or a kill too, so a lock is never left behind.
#include <filesystem>

namespace platform {

class InstanceLock {
public:
    enum class State {
        Held,           // this process has it
        HeldElsewhere,  // another process has it
        Unavailable,    // the file could not be made or locked (read-only folder, no locks)
    };

    // Takes the lock on `file` (made if missing, with its folder) without waiting.
    explicit InstanceLock(const std::filesystem::path& file);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return m_state; }

private:
    int m_fd = -1;
    State m_state = State::Unavailable;
};

}  // namespace platform
