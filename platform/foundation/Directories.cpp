/*
 * Resolves the app's config, data, cache and temporary folders from the XDG variables or HOME, or
 * below a test root when one is set. writeFileAtomically writes a uniquely named temporary beside
 * the target and renames it into place; removeLeftoverTemporaries deletes such temporaries whose
 * writer process has died. readFileUpTo checks the file's type and size with fstat before reading,
 * then counts bytes as it reads.
 */
#include "platform/foundation/Directories.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

std::mutex& rootMutex() {
    static std::mutex m;
    return m;
}
fs::path& testRoot() {
    static fs::path root;
    return root;
}

fs::path home() {
    const char* h = std::getenv("HOME");
    return h && *h ? fs::path(h) : fs::temp_directory_path();
}

fs::path xdg(const char* var, const fs::path& fallback) {
    const char* v = std::getenv(var);
    // A relative XDG value is ignored and the fallback used, as the XDG rules ask.
    if (v && *v && fs::path(v).is_absolute()) return fs::path(v);
    return fallback;
}

fs::path base(const char* sub, const char* var, const fs::path& fallback) {
    std::lock_guard lock(rootMutex());
    if (!testRoot().empty()) return testRoot() / sub;
    return xdg(var, fallback);
}

}  // namespace

fs::path Directories::config() {
    return base("config", "XDG_CONFIG_HOME", home() / ".config") / "coiltrek";
}
fs::path Directories::data() {
    return base("data", "XDG_DATA_HOME", home() / ".local" / "share") / "coiltrek";
}
fs::path Directories::cache() {
    return base("cache", "XDG_CACHE_HOME", home() / ".cache") / "coiltrek";
}
fs::path Directories::temporary() {
    {
        std::lock_guard lock(rootMutex());
        if (!testRoot().empty()) return testRoot() / "tmp";
    }
    // The user id keeps users who share the system temporary folder apart, e.g. coiltrek-1000;
    // this call does not create the folder.
    return fs::temp_directory_path() / ("coiltrek-" + std::to_string(::getuid()));
}

void Directories::setRootForTesting(const fs::path& root) {
    std::lock_guard lock(rootMutex());
    testRoot() = root;
}

bool Directories::ensure(const fs::path& dir) {
    std::error_code ec;
    // An existing folder is accepted as it is; only a folder this call creates gets 0700, and
    // parents made on the way do not.
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (ec) return false;
    ::chmod(dir.c_str(), 0700);
    return true;
}

bool Directories::anyWritable() {
    for (fs::path dir : {config(), data(), cache(), cache().parent_path()}) {
        struct stat st {};
        while (::lstat(dir.c_str(), &st) != 0 && errno == ENOENT && dir.has_relative_path()) dir = dir.parent_path();
        if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir.c_str(), W_OK | X_OK) == 0)
            return true;
    }
    return false;
}

bool writeFileAtomically(const fs::path& path, const std::string& bytes, unsigned mode) {
    fs::path dir = path.parent_path();
    if (!dir.empty() && !Directories::ensure(dir)) return false;
    // Pid, an address and the time seed the suffix so concurrent writers pick different names;
    // O_EXCL makes open fail rather than reuse an existing file.
    SeededRandom rnd(static_cast<uint64_t>(::getpid()) ^ reinterpret_cast<uintptr_t>(&bytes) ^
                     static_cast<uint64_t>(::time(nullptr)));
    fs::path tmp = path;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(rnd.next32());
    FileDescriptor fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, mode));
    if (!fd) return false;
    ::fchmod(fd.get(), mode);
    bool ok = writeAll(fd.get(), bytes.data(), bytes.size());
    if (ok && ::fsync(fd.get()) != 0) ok = false;
    if (!fd.close()) ok = false;
    // close is checked because it can report a failed write, and the rename comes last so the
    // target never names a partly written file.
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Syncing the folder makes the rename durable; a failure here is ignored and true is still
    // returned.
    FileDescriptor folder(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
    return true;
}

void removeLeftoverTemporaries(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        const size_t mark = file.rfind(".tmp-");
        // With a name, the file must be exactly that name plus ".tmp-"; e.g. for "prefs",
        // "prefs.tmp-12-7" matches and "oldprefs.tmp-12-7" does not.
        if (mark == std::string::npos || (!name.empty() && (mark != name.size() || file.compare(0, mark, name) != 0)))
            continue;
        // What follows is "<pid>-<n>", both decimal.
        const std::string tail = file.substr(mark + 5);
        const size_t dash = tail.find('-');
        auto digits = [](const std::string& s) {
            return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string::npos;
        };
        if (dash == std::string::npos || !digits(tail.substr(0, dash)) || !digits(tail.substr(dash + 1))) continue;
        const long long pid = std::stoll(tail.substr(0, dash));
        // kill with signal 0 only probes; the file is removed only on ESRCH, so a running writer,
        // or one owned by another user (EPERM), keeps its file.
        if (pid <= 0 || pid > INT32_MAX || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code removeError;
        if (it->is_regular_file(removeError) && fs::remove(it->path(), removeError))
            Log::info("removed the temporary file of an unfinished write: " + it->path().string());
    }
}

FileRead readFileUpTo(const fs::path& path, std::string& out, uint64_t maxBytes) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; a regular file ignores it.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Failed;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return FileRead::Failed;
    // A FIFO, a device or a folder holds no stored file: never read (a device may never end).
    if (!S_ISREG(st.st_mode)) return FileRead::NotAFile;
    if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) return FileRead::TooLarge;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    FileRead result = FileRead::Read;
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            result = FileRead::Failed;
            break;
        }
        // Comparing n with the remaining allowance cannot overflow, and a file that grew past
        // maxBytes since fstat stops here.
        if (static_cast<uint64_t>(n) > maxBytes - bytes.size()) {
            result = FileRead::TooLarge;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    fd.reset();
    if (result == FileRead::Read) out = std::move(bytes);
    return result;
}

bool readFile(const fs::path& path, std::string& out, uint64_t maxBytes) {
    return readFileUpTo(path, out, maxBytes) == FileRead::Read;
}

}  // namespace platform
