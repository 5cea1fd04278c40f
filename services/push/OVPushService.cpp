#include "services/push/OVPushService.h"

#include <filesystem>
#include <optional>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"

namespace {
struct Cache {
    std::optional<std::string> value;
    // The file last looked for and found without an id; only savePushId() writes the file, so
    // it is not read again until a save (or another data folder).
    std::string missingAt;
};
Cache& cache() {
    static Cache c;
    return c;
}
// The longest id the game server takes.
constexpr size_t kMaxPushIdLength = 256;
}  // namespace

bool OVPushService::isPlausiblePushId(const std::string& id) {
    if (id.empty() || id.size() > kMaxPushIdLength) return false;
    for (unsigned char c : id)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

std::string OVPushService::pathForPushId() {
    return platform::Directories::cache().string() + ".pushid.data";
}

std::string OVPushService::pushId() {
    Cache& c = cache();
    if (!c.value) {
        std::string path = pathForPushId();
        if (path != c.missingAt) {
            const std::filesystem::path file(path);
            platform::removeLeftoverTemporaries(file.parent_path(), file.filename().string());
            std::string text;
            // An empty file is no push id: look again after the next save instead of pinning "".
            // Neither is a damaged one: its bytes would go with every request and have each of
            // them refused, so the id is fetched again and the save replaces the file.
            // A file above the limit cannot hold an id either, and is never read: it costs nothing
            // however large it is, and the save replaces it.
            const platform::FileRead result = platform::readFileUpTo(path, text, kMaxFileBytes);
            const bool read = result == platform::FileRead::Read && !text.empty();
            if (read && isPlausiblePushId(text)) {
                c.value = text;
            } else {
                if (read || result == platform::FileRead::TooLarge)
                    platform::Log::warning("the stored push id is not a usable id; registering again");
                c.missingAt = std::move(path);
            }
        }
    }
    return c.value.value_or("");
}

void OVPushService::savePushId(const std::string& pushId) {
    cache().missingAt.clear();
    if (!platform::writeFileAtomically(pathForPushId(), pushId, 0600))
        platform::Log::error("could not store the push id at " + pathForPushId());
}

void OVPushService::forgetCachedIdForTesting() {
    cache() = {};
}
