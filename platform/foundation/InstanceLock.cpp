#include "platform/foundation/InstanceLock.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/foundation/Directories.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// Rounds of looking again when the file is replaced between its opening and its locking, which
// only a copy starting at the same moment does, once.
constexpr int kRounds = 8;

std::string errorText(int error) {
    return std::generic_category().message(error);
}

int lockNow(int fd) {
    int result;
    do result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

// True while `file` still names the file open as `fd`.
bool stillAt(int fd, const fs::path& file) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(file.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool exchange(const fs::path& a, const fs::path& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Copies replacing what stands at the lock file's path take turns, each holding a lock on the
// folder meanwhile: swaps by two copies at once could move away the lock file a third one
// already holds, and a fourth would then lock anew. A turn lasts a few system calls.
class FolderTurn {
public:
    explicit FolderTurn(const fs::path& folder) : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (!m_fd) return;
        // Waits a while, not for ever: something else holding the folder must not stop the start.
        for (int tries = 0; tries < 2000; ++tries) {
            const int error = lockNow(m_fd.get());
            if (error == 0) {
                m_held = true;
                return;
            }
            if (error != EWOULDBLOCK) return;
            ::usleep(1000);
        }
    }
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;
    bool held() const { return m_held; }

private:
    FileDescriptor m_fd;
    bool m_held = false;
};

}  // namespace

InstanceLock::InstanceLock(const fs::path& file) {
    if (!Directories::ensure(file.parent_path())) {
        fail(file.parent_path().string() + ": the folder cannot be made");
        return;
    }
    for (int round = 0; round < kRounds; ++round)
        if (attempt(file) == Step::Done) return;
    fail(file.string() + ": it keeps being replaced while it is locked");
}

InstanceLock::~InstanceLock() = default;

void InstanceLock::fail(std::string reason) {
    m_state = State::Unavailable;
    m_reason = std::move(reason);
}

InstanceLock::Step InstanceLock::attempt(const fs::path& file) {
    // Close-on-exec: a program the game starts (the URL opener's browser) must not keep the
    // lock after the game has ended. Non-blocking: a FIFO in the file's place must not hold the
    // start. No link is followed: the lock is this folder's own file.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    FileDescriptor fd(::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0600));
    const int writeError = !fd ? errno : 0;
    if (!fd && (writeError == EACCES || writeError == EPERM || writeError == EROFS)) {
        // flock needs no write access: a lock file that may only be read locks as well.
        fd.reset(::open(file.c_str(), O_RDONLY | kFlags));
        if (!fd) {
            const int readError = errno;
            fail(file.string() + (readError == ENOENT ? ": cannot be made (" + errorText(writeError) + ")"
                                                      : ": cannot be opened (" + errorText(readError) + ")"));
            return Step::Done;
        }
    }
    if (!fd) {
        // A link, a socket or a folder.
        if (writeError == ELOOP || writeError == ENXIO || writeError == EISDIR) return replace(file);
        fail(file.string() + ": cannot be opened (" + errorText(writeError) + ")");
        return Step::Done;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        fd.reset();
        return replace(file);
    }
    const int lockError = lockNow(fd.get());
    const bool current = stillAt(fd.get(), file);
    if (lockError == 0 && current) {
        m_fd = std::move(fd);
        m_state = State::Held;
        return Step::Done;
    }
    fd.reset();
    // Locked or not, a file that no longer stands at the path decides nothing: look again.
    if (!current) return Step::Again;
    if (lockError == EWOULDBLOCK) {
        m_state = State::HeldElsewhere;
        return Step::Done;
    }
    fail(file.string() + ": cannot be locked (" + errorText(lockError) + ")");
    return Step::Done;
}

// Puts a lock file where something else stands. A folder goes only when it is empty (rmdir takes
// nothing else, not even a lock file put there meanwhile). Anything else is swapped atomically
// with a new lock file that is already locked, and removed only when it is what was meant to go:
// a lock file that a copy starting at the same moment put there first is swapped back, so it
// keeps the only lock.
InstanceLock::Step InstanceLock::replace(const fs::path& file) {
    FolderTurn turn(file.parent_path());
    if (!turn.held()) {
        fail(file.string() + ": something else stands in its place and the folder cannot be locked to replace it");
        return Step::Done;
    }
    // What stood there may have been replaced by a copy whose turn came first.
    struct stat now {};
    if (::lstat(file.c_str(), &now) != 0 || S_ISREG(now.st_mode)) return Step::Again;
    if (S_ISDIR(now.st_mode)) {
        if (::rmdir(file.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) return Step::Again;
        if (errno == ENOTEMPTY || errno == EEXIST)
            fail(file.string() + ": a folder that is not empty stands in its place");
        else
            fail(file.string() + ": the folder in its place cannot be removed (" + errorText(errno) + ")");
        return Step::Done;
    }
    fs::path fresh = file;
    static std::atomic<unsigned> made{0};
    fresh += ".new-" + std::to_string(::getpid()) + "-" + std::to_string(made.fetch_add(1));
    FileDescriptor fd(::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        fail(file.string() + ": cannot make a lock file in its place (" + errorText(errno) + ")");
        return Step::Done;
    }
    if (lockNow(fd.get()) != 0 || !exchange(fresh, file)) {
        const int error = errno;
        ::unlink(fresh.c_str());
        fd.reset();
        if (error == ENOENT) return Step::Again;  // gone meanwhile
        fail(file.string() + ": what stands in its place cannot be replaced (" + errorText(error) + ")");
        return Step::Done;
    }
    // `fresh` now names what stood at the path.
    struct stat old {};
    if (::lstat(fresh.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // A copy starting at the same moment put its lock file there first: it goes back, ours goes.
        const bool back = ::rename(fresh.c_str(), file.c_str()) == 0;
        const int error = errno;
        fd.reset();
        if (back) return Step::Again;
        fail(file.string() + ": cannot put back the lock file that was in its place (" + errorText(error) + ")");
        return Step::Done;
    }
    if (S_ISDIR(old.st_mode) && ::rmdir(fresh.c_str()) != 0) {
        // A folder made there meanwhile, and not empty: it goes back as it was.
        const int error = errno;
        if (exchange(fresh, file)) ::unlink(fresh.c_str());
        fd.reset();
        fail(file.string() + (error == ENOTEMPTY || error == EEXIST
                                  ? ": a folder that is not empty stands in its place"
                                  : ": the folder in its place cannot be removed (" + errorText(error) + ")"));
        return Step::Done;
    }
    // Removes the link itself, never what it points to.
    ::unlink(fresh.c_str());
    m_fd = std::move(fd);
    m_state = State::Held;
    return Step::Done;
}

}  // namespace platform
