#pragma once
// An open file descriptor with one owner: closed when its owner ends, moved but never copied.
// Every descriptor the platform and the tools open is held by one of these, so none leaks on an
// early return and none is closed twice.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace platform {

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Hands the descriptor to a new owner (a library that closes it); this one no longer does.
    int release() { return std::exchange(m_fd, -1); }
    // Closes the one held (if any) and holds `fd`.
    void reset(int fd = -1) {
        const int old = std::exchange(m_fd, fd);
        if (old >= 0) ::close(old);
    }
    // Closes it now; false when the system reports that a write did not reach the file.
    bool close() {
        const int old = std::exchange(m_fd, -1);
        return old < 0 || ::close(old) == 0;
    }

private:
    int m_fd = -1;
};

// Writes all of `data`, resuming after interruptions and short writes; false on an error.
inline bool writeAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Lets this process open as many descriptors as the system allows it (a server's connections
// and the clients of its tests each take one).
inline void raiseFileLimit() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

}  // namespace platform
