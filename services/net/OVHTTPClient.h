#pragma once
// The one client of the game server: adds the common parameters, signs every request into
// "snake_sign", posts it form-encoded and turns the reply's envelope into the caller's data
// or an error record. Callbacks run on the main thread; on a 401 neither runs and
// NOTIFICATION_RELOGIN_KEY is posted instead.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Error.h"
#include "platform/net/HttpClient.h"

// Error domains of the request path.
inline constexpr const char* kOVHTTPErrorDomain = "coiltrek";
inline constexpr const char* kOVAppErrorDomain = "com.orvane.coiltrek";

class OVHTTPClient : public platform::net::HttpClient {
public:
    using Success = std::function<void(const nlohmann::json& data)>;
    using Failure = std::function<void(const platform::Error& error)>;

    // Made on first use from any thread, kept for the life of the process.
    static OVHTTPClient& sharedClient();

    // Posts `parameters` (an object, or null for none; the caller's value is not changed) to
    // the base URL followed by `api`. Exactly one callback runs later on the main thread, or
    // none for a 401.
    void POSTRequestWithAPI(const std::string& api, const nlohmann::json& parameters, Success success, Failure failure);

    // The parameter set as it goes on the wire: the given parameters, the common ones where
    // the key holds no value yet, and "snake_sign".
    nlohmann::json signedParameters(const std::string& api, const nlohmann::json& parameters) const;
    // "POST&<api>&<sorted k=v pairs joined with &>", the text that is signed.
    static std::string signatureBaseString(const std::string& api, const nlohmann::json& parameters);
    // A parameter value's plain text: strings unchanged, numbers in decimal, booleans 1 or 0.
    static std::string parameterText(const nlohmann::json& value);

    // Sorted ascending by lower-cased text, comparing character codes.
    static std::vector<std::string> sortArrayByStringWithArray(const std::vector<std::string>& array);
    // Base64 of HMAC-SHA1 over the UTF-8 bytes of both strings.
    static std::string HmacSha1(const std::string& key, const std::string& data);
    // No value for an envelope whose "code" is 200, otherwise the error the caller gets.
    static std::optional<platform::Error> checkResponse(const nlohmann::json& response);
    static platform::Error errorWithCode(int64_t code, const std::string& desc);
    // "应用出错": the caller's code or the reply's data raised an exception.
    static platform::Error appError();
    static std::string MD5WithString(const std::string& string);

    // The device identifier, handed in by the app shell at launch; none leaves "device_id" out.
    const std::optional<std::string>& deviceId() const { return m_deviceId; }
    void setDeviceId(std::optional<std::string> deviceId) { m_deviceId = std::move(deviceId); }
    // Where "push_id" comes from: the push service's stored id, handed in by the app shell at
    // launch (the push service registers through this client, so the client does not call it);
    // without one, "push_id" is empty.
    using PushIdSource = std::function<std::string()>;
    void setPushIdSource(PushIdSource source) { m_pushIdSource = std::move(source); }
    // The game server's base URL, ending with "/": the "base_url" setting unless set here.
    std::string baseUrl() const;
    void setBaseUrl(std::optional<std::string> url) { m_baseUrl = std::move(url); }

    // A request's parameters and its reply are logged whole up to this many bytes; beyond it,
    // their start and their length.
    static constexpr size_t kMaxLoggedBytes = 16 * 1024;

    // Drops transfers in flight and restores every setting above.
    static void resetForTesting();

private:
    OVHTTPClient();
    // A request as it went out.
    struct Sent;
    void deliver(const Sent& sent, const nlohmann::json& reply, const Success& success, const Failure& failure) const;

    std::optional<std::string> m_deviceId;
    PushIdSource m_pushIdSource;
    std::optional<std::string> m_baseUrl;
};
