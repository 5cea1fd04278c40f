#pragma once
// The push registration id of this device, kept in a small file of the app's own.
#include <string>

class OVPushService {
public:
    // The stored push id, "" when none is known. A value once read is kept for the
    // process; while there is no (non-empty) file, every call looks again.
    static std::string pushId();
    // $XDG_CACHE_HOME/coiltrek.pushid.data: beside the app's cache folder, not inside it.
    static std::string pathForPushId();
    // Writes the id atomically; a failed write is logged and otherwise ignored.
    static void savePushId(const std::string& pushId);

    static void resetForTesting();
};
