#pragma once
// The app's standard folders under the XDG directories, each overridable for tests.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

class Directories {
public:
    // $XDG_CONFIG_HOME/coiltrek (preferences).
    static std::filesystem::path config();
    // $XDG_DATA_HOME/coiltrek (keychain, downloaded skin images).
    static std::filesystem::path data();
    // $XDG_CACHE_HOME/coiltrek (image caches).
    static std::filesystem::path cache();
    // A private temporary folder of this user.
    static std::filesystem::path temporary();

    // Points all four folders below `root` (root/config/coiltrek, root/data/coiltrek, ...);
    // an empty path returns to the XDG locations.
    static void setRootForTesting(const std::filesystem::path& root);

    // Creates the folder (and parents) with owner-only permissions; false on failure.
    static bool ensure(const std::filesystem::path& dir);
    // True when a file could be stored in config(), data() or cache(), or beside cache() (where
    // the push id lives): the folder, or the nearest of its parents that exists when it does
    // not, is a folder this process may write in.
    static bool anyWritable();
};

// Writes `bytes` to `path` durably: a temporary file in the same folder, fsync, rename
// over the old file, fsync of the folder. The file gets `mode`. False on any failure, in
// which case the old file is untouched.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes, unsigned mode = 0600);
// Removes what writeFileAtomically left in `folder` of writes whose process was killed: files
// `<name>.tmp-<pid>-<n>` (any name when `name` is empty) whose process no longer runs. A write
// still in progress keeps its file. Stores call it as they open.
void removeLeftoverTemporaries(const std::filesystem::path& folder, const std::string& name = {});
// What readFileUpTo found.
enum class FileRead {
    Read,      // the whole file is in `out`
    Missing,   // nothing at the path
    NotAFile,  // a FIFO, a device, a folder: never read, never waited on
    TooLarge,  // more than the limit: refused before a byte is read
    Failed,    // no permission, an I/O error
};
// The limit of readFile where its caller names none; stores of their own kind pass theirs.
inline constexpr uint64_t kDefaultMaxFileBytes = 64u * 1024u * 1024u;
// Reads a whole regular file (a link to one too) of at most `maxBytes` bytes. A larger file,
// sparse or real, costs neither time nor memory: its size decides before anything is read, and
// a file that grows while it is read is refused at the limit. `out` changes only on Read.
FileRead readFileUpTo(const std::filesystem::path& path, std::string& out, uint64_t maxBytes);
// readFileUpTo, true only when the file was read.
bool readFile(const std::filesystem::path& path, std::string& out, uint64_t maxBytes = kDefaultMaxFileBytes);

}  // namespace platform
