/*
 * Answers push registration steps locally, each succeeding or failing as the push_fail setting
 * asks, and delivers results to a weakly held delegate and a token handler through posts to the
 * main queue. registerWithDelegate reports the register operation, then makes a random 32-byte
 * token for the token handler; bindDeviceToken answers with a registration id made from the token.
 * Registrations, bound tokens and received payloads are kept for tests, and resetForTesting clears
 * them.
 */
#include "platform/net/PushClient.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

namespace platform::net {

namespace {
bool failing(const char* step) {
    // Only the step whose name equals the setting fails, so one step fails at a time.
    return Settings::string("push_fail", "") == step;
}
}  // namespace

PushClient& PushClient::shared() {
    static PushClient* client = new PushClient();  // lives past static destruction
    return *client;
}

void PushClient::setDeviceTokenHandler(DeviceTokenHandler handler) {
    m_tokenHandler = std::move(handler);
}

std::string PushClient::hex(const std::string& bytes) {
    return crypto::hex(bytes);
}

std::string PushClient::registrationIdForToken(const std::string& token) {
    // The first 20 hex digits of an MD5 of the prefixed token; the same token always gives the
    // same id.
    return crypto::md5Hex("regid:" + token).substr(0, 20);
}

void PushClient::registerWithDelegate(std::weak_ptr<PushClientDelegate> delegate) {
    m_delegate = std::move(delegate);
    ++m_registrations;
    Log::info("push client (stand-in): registering the device");
    // A failed register returns before any token is made, so the token handler is never called.
    if (failing("register")) return failed(kRegisterOperation);
    succeed(kRegisterOperation, nlohmann::json::object());

    std::optional<std::string> token;
    std::optional<Error> error;
    if (failing("token")) {
        error = Error{"platform.push", 3010, "remote notifications are not supported here"};
    } else {
        std::string bytes;
        // 8 words of 4 bytes give 32 bytes, each word split low byte first.
        for (int i = 0; i < 8; ++i) {
            uint32_t r = Random::next32();
            for (int b = 0; b < 4; ++b) bytes += static_cast<char>((r >> (8 * b)) & 0xff);
        }
        token = bytes;
    }
    // Exactly one of token and error is set. The handler is read when the post runs, so one set
    // after registering still gets the token.
    RunLoop::main().post([this, token, error] {
        if (m_tokenHandler)
            m_tokenHandler(token, error);
        else
            Log::warning("push client (stand-in): no one takes the device token");
    });
}

void PushClient::bindDeviceToken(const std::string& token) {
    // Recorded before the check, so failed bindings are kept too.
    m_boundTokens.push_back(token);
    Log::info("push client (stand-in): binding device token " + hex(token));
    // An empty token fails just like a requested failure.
    if (failing("bind") || token.empty()) return failed(kBindDeviceTokenOperation);
    succeed(kBindDeviceTokenOperation, {{"regid", registrationIdForToken(token)}});
}

void PushClient::handleRemoteNotification(const nlohmann::json& payload) {
    Log::info("push client (stand-in): received notification " + payload.dump());
    m_received.push_back(payload);
}

void PushClient::succeed(const std::string& operation, nlohmann::json reply) {
    RunLoop::main().post([this, operation, reply = std::move(reply)] {
        // With the delegate gone, the reply is dropped.
        if (auto delegate = m_delegate.lock()) delegate->pushClientRequestSucceeded(operation, reply);
    });
}

void PushClient::failed(const std::string& operation) {
    Log::info("push client (stand-in): " + operation + " fails as the setting push_fail asks");
    // A failure reaches the delegate with kFailureCode and an empty object.
    RunLoop::main().post([this, operation] {
        if (auto delegate = m_delegate.lock())
            delegate->pushClientRequestFailed(operation, kFailureCode, nlohmann::json::object());
    });
}

void PushClient::resetForTesting() {
    // Posts already queued still run: they find no delegate, and a token post only logs a warning.
    m_delegate.reset();
    m_tokenHandler = nullptr;
    m_registrations = 0;
    m_boundTokens.clear();
    m_received.clear();
}

}  // namespace platform::net
