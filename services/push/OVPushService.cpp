#include "services/push/OVPushService.h"

#include <optional>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"

namespace {
std::optional<std::string>& cached() {
    static std::optional<std::string> value;
    return value;
}
}  // namespace

std::string OVPushService::pathForPushId() {
    return platform::Directories::cache().string() + ".pushid.data";
}

std::string OVPushService::pushId() {
    if (!cached()) {
        std::string text;
        // An empty file is no push id: keep looking instead of pinning "" for the process.
        if (platform::readFile(pathForPushId(), text) && !text.empty()) cached() = text;
    }
    return cached().value_or("");
}

void OVPushService::savePushId(const std::string& pushId) {
    if (!platform::writeFileAtomically(pathForPushId(), pushId, 0600))
        platform::Log::error("could not store the push id at " + pathForPushId());
}

void OVPushService::resetForTesting() {
    cached().reset();
    resetRegistrationForTesting();
}
