#pragma once
// The app's standard folders under the XDG directories, each overridable for tests.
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
};

// Writes `bytes` to `path` durably: a temporary file in the same folder, fsync, rename
// over the old file, fsync of the folder. The file gets `mode`. False on any failure, in
// which case the old file is untouched.
bool writeFileAtomically(const std::filesystem::path& path, const std::string& bytes, unsigned mode = 0600);
// Removes what writeFileAtomically left in `folder` of writes whose process was killed: files
// `<name>.tmp-<pid>-<n>` (any name when `name` is empty) whose process no longer runs. A write
// still in progress keeps its file. Stores call it as they open.
void removeLeftoverTemporaries(const std::filesystem::path& folder, const std::string& name = {});
// Reads a whole regular file (a link to one too); false when it cannot be read or is anything
// else (a FIFO, a device, a folder), which is never waited on.
bool readFile(const std::filesystem::path& path, std::string& out);

}  // namespace platform
