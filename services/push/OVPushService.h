#pragma once
// Push registration of this device and the push registration id it yields.
//
// At launch registerApns() looks at the stored id: with one, it only offers it to the server;
// without one, it registers with the push client, waits for the device token (which the app
// shell posts as OVApplicationDidRegisterRemoteNotification), binds it, stores the "regid" of
// the bind reply and offers it to the server through "user_api/update_user_info".
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/NotificationCenter.h"
#include "platform/net/PushClient.h"

class OVPushService : public platform::net::PushClientDelegate, public std::enable_shared_from_this<OVPushService> {
public:
    // The stored push id, "" when none is known. A value once read is kept for the
    // process; while there is no (non-empty) file, the first call after each save looks again.
    static std::string pushId();
    // $XDG_CACHE_HOME/coiltrek.pushid.data: beside the app's cache folder, not inside it.
    static std::string pathForPushId();
    // Writes the id atomically; a failed write is logged and otherwise ignored.
    static void savePushId(const std::string& pushId);
    // An id the game server takes: 1 to 256 printable ASCII characters without spaces. A stored
    // id that is not is ignored, as is a bind reply's.
    static bool isPlausiblePushId(const std::string& id);
    // The largest push id file read (far above any usable id); a larger one counts as a file
    // without a usable id.
    static constexpr uint64_t kMaxFileBytes = 4096;

    // The launch entry point: registers only while no push id is stored.
    static void registerApns();
    // Hands a received notification's payload to the push client.
    static void handleRemoteNotification(const nlohmann::json& payload);
    // Made once, on first use; its creation starts observing the two token notifications.
    static std::shared_ptr<OVPushService> sharedInstance();
    // Offers the id to the server when an account is current and its push id differs.
    static void updatePushIdIfNeed(const std::string& pushId);

    // Observes the two token notifications for the life of the instance.
    void registerNotification();
    // The notification's object is the device token (raw bytes as std::string).
    void notificationSuccess(const platform::Notification& notification);
    // The notification's object is the registration error (platform::Error).
    void notificationFail(const platform::Notification& notification);

    void pushClientRequestSucceeded(const std::string& operation, const nlohmann::json& reply) override;
    void pushClientRequestFailed(const std::string& operation, int32_t code, const nlohmann::json& reply) override;

    // Forgets the shared instance (with its observers) and the cached id.
    static void resetForTesting();

    OVPushService() = default;

private:
    // The id store's part of resetForTesting().
    static void forgetCachedIdForTesting();

    platform::ObserverToken m_successToken;
    platform::ObserverToken m_failToken;
};
