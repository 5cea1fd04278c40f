#pragma once
// Stand-in for the push-notification service client. There is no push service on this
// desktop, so the client makes up what the service would hand out and logs every step:
// - registration asks "the system" for a device token: a new random 32-byte token, reported
//   through the device-token handler on the main queue (the app shell turns it into its
//   notifications), after a success callback for the registration itself;
// - binding a device token answers {"regid": <an id derived from the token>};
// - a received notification's payload is recorded.
// The setting push_fail (COILTREK_PUSH_FAIL) makes a step fail: "token" (the system refuses
// a token), "register" (the service refuses the registration) or "bind" (the bind fails).
// Every callback runs on the main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Error.h"

namespace platform::net {

class PushClientDelegate {
public:
    virtual ~PushClientDelegate() = default;
    virtual void pushClientRequestSucceeded(const std::string& operation, const nlohmann::json& reply) = 0;
    virtual void pushClientRequestFailed(const std::string& operation, int32_t code, const nlohmann::json& reply) = 0;
};

class PushClient {
public:
    // Operation names as reported to the delegate.
    static constexpr const char* kRegisterOperation = "registerDevice";
    static constexpr const char* kBindDeviceTokenOperation = "bindDeviceToken";
    static constexpr int32_t kFailureCode = -1001;

    static PushClient& shared();

    // Where the system reports the outcome of asking for remote notifications: the device
    // token (raw bytes) or an error.
    using DeviceTokenHandler =
        std::function<void(const std::optional<std::string>& token, const std::optional<Error>& error)>;
    void setDeviceTokenHandler(DeviceTokenHandler handler);

    // Registers the device with the push service and asks for remote notifications (badge,
    // sound, alert). The delegate is held weakly.
    void registerWithDelegate(std::weak_ptr<PushClientDelegate> delegate);
    void bindDeviceToken(const std::string& token);
    void handleRemoteNotification(const nlohmann::json& payload);

    // What the stand-in was asked, for tests and diagnostics.
    int registrations() const { return m_registrations; }
    const std::vector<std::string>& boundTokens() const { return m_boundTokens; }
    const std::vector<nlohmann::json>& receivedNotifications() const { return m_received; }

    // The registration id the stand-in hands out for a token.
    static std::string registrationIdForToken(const std::string& token);
    // Hex text of token bytes, as logged.
    static std::string hex(const std::string& bytes);

    void resetForTesting();

private:
    PushClient() = default;
    void succeed(const std::string& operation, nlohmann::json reply);
    void failed(const std::string& operation);

    std::weak_ptr<PushClientDelegate> m_delegate;
    DeviceTokenHandler m_tokenHandler;
    int m_registrations = 0;
    std::vector<std::string> m_boundTokens;
    std::vector<nlohmann::json> m_received;
};

}  // namespace platform::net
