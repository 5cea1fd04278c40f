#pragma once
// Keeps a second copy of the program off the same stores: an exclusive lock (flock) on a file
// in the folder, held while the object lives. The system drops it when the process ends, by a
// crash or a kill too, so a lock is never left behind.
//
// The lock fails closed: a lock file this process may only read is locked through a read-only
// descriptor (flock needs no write access); a symbolic link, an empty folder or another kind of
// file in its place is replaced by a lock file, atomically, so that a copy starting at the same
// moment can never be handed a second lock. What cannot be replaced safely (a folder that holds
// something, a file this process may not open, which its owner may hold locked) makes the lock
// Unavailable, with the reason.
#include <filesystem>
#include <string>

#include "platform/foundation/FileDescriptor.h"

namespace platform {

class InstanceLock {
public:
    enum class State {
        Held,           // this process has it
        HeldElsewhere,  // another process has it
        Unavailable,    // the lock file could not be made, opened or locked: see reason()
    };

    // Takes the lock on `file` (made if missing, with its folder) without waiting.
    explicit InstanceLock(const std::filesystem::path& file);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return m_state; }
    // Why the lock is Unavailable: the path and what stands in the way; "" otherwise.
    const std::string& reason() const { return m_reason; }

private:
    enum class Step { Done, Again };
    Step attempt(const std::filesystem::path& file);
    Step replace(const std::filesystem::path& file);
    void fail(std::string reason);

    FileDescriptor m_fd;
    State m_state = State::Unavailable;
    std::string m_reason;
};

}  // namespace platform
