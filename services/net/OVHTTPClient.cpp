/*
 * Sends signed form POST requests to the game server and turns each JSON reply into a success or
 * failure callback. signedParameters drops null values, adds each common parameter the caller did
 * not give, and signs the sorted key=value pairs with HMAC-SHA1 into "snake_sign".
 * POSTRequestWithAPI builds the body in a fixed order and hands the reply to deliver. deliver
 * checks the "code" envelope, raises a relogin notification for 401, and passes "data" to the
 * success callback. Exceptions thrown by either callback are caught and logged.
 */
#include "services/net/OVHTTPClient.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/net/HttpEngine.h"
#include "services/net/ServerSettings.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"

using nlohmann::json;
using platform::Error;
using platform::format;
using platform::Log;
namespace jsonutil = platform::jsonutil;

namespace {

constexpr double kRequestTimeoutSeconds = 10.0;
// Codes of the reply envelope; 1001, 1002 and 500 are also used for the errors this file builds
// itself.
constexpr int64_t kCodeSuccess = 200;
constexpr int64_t kCodeRelogin = 401;
constexpr int64_t kCodeTransport = 1001;
constexpr int64_t kCodeNotJson = 1002;
constexpr int64_t kCodeNotNumber = 500;
// The common parameters, in the order they are added.
constexpr const char* kCommonKeys[] = {"device_id", "version", "platform", "market", "push_channel", "push_id"};

// A JSON value as a log line shows it: a long one (a mail list of many mails) only its start
// and its length, so that building and redacting the line costs the same for every reply.
std::string logText(const json& value) {
    return Log::abbreviated(jsonutil::dump(value), OVHTTPClient::kMaxLoggedBytes);
}

std::string lowercase(std::string s) {
    // The unsigned char cast keeps negative char values away from tolower; non-ASCII bytes stay as
    // they are.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool hasValue(const json& params, const char* key) {
    auto it = params.find(key);
    return it != params.end() && !it->is_null();
}

// Calls a failure callback; nothing a caller does in it escapes into the run loop.
void fail(const OVHTTPClient::Failure& failure, const Error& error) {
    if (!failure) {
        Log::error(format("HTTP failure without a failure callback: %s", error.description.c_str()));
        return;
    }
    try {
        failure(error);
    } catch (const std::exception& e) {
        Log::error(format("HTTP failure callback raised: %s", e.what()));
    } catch (...) {
        Log::error("HTTP failure callback raised");
    }
}

}  // namespace

OVHTTPClient::OVHTTPClient() {
    setTimeoutSeconds(kRequestTimeoutSeconds);
    setAcceptableContentTypes({"application/json", "text/json", "text/javascript", "text/plain"});
}

OVHTTPClient& OVHTTPClient::sharedClient() {
    static OVHTTPClient client;  // thread-safe one-time initialisation
    return client;
}

void OVHTTPClient::resetForTesting() {
    platform::net::HttpEngine::cancelAllIfStarted();
    OVHTTPClient& c = sharedClient();
    c.m_deviceId.reset();
    c.m_baseUrl.reset();
    c.m_pushIdSource = nullptr;
    c.setTimeoutSeconds(kRequestTimeoutSeconds);
}

std::string OVHTTPClient::baseUrl() const {
    // Without an override the address is taken from the server settings on every call.
    return m_baseUrl ? *m_baseUrl : services::serverBaseUrl();
}

std::string OVHTTPClient::parameterText(const json& value) {
    switch (value.type()) {
        case json::value_t::string:
            return value.get<std::string>();
        case json::value_t::boolean:
            // Booleans go out as "1" or "0", and floats, arrays and objects as their JSON text, in
            // both the signature and the body.
            return value.get<bool>() ? "1" : "0";
        case json::value_t::number_integer:
            return std::to_string(value.get<int64_t>());
        case json::value_t::number_unsigned:
            return std::to_string(value.get<uint64_t>());
        default:
            return jsonutil::dump(value);
    }
}

std::vector<std::string> OVHTTPClient::sortArrayByStringWithArray(const std::vector<std::string>& array) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(array.size());
    // Sorting compares the lowercased text but keeps the original pairs; example: "b=1" and "A=2"
    // come out as "A=2", "b=1".
    for (const auto& s : array) keyed.emplace_back(lowercase(s), s);
    // Byte order of UTF-8 is code point order; stable keeps equal texts as given.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.second));
    return out;
}

std::string OVHTTPClient::HmacSha1(const std::string& key, const std::string& data) {
    return platform::crypto::base64(platform::crypto::hmacSha1(key, data));
}

std::string OVHTTPClient::MD5WithString(const std::string& string) {
    return platform::crypto::md5Hex(string);
}

Error OVHTTPClient::errorWithCode(int64_t code, const std::string& desc) {
    return Error{kOVHTTPErrorDomain, code, desc};
}

Error OVHTTPClient::appError() {
    return Error{kOVAppErrorDomain, kCodeTransport, "应用出错"};
}

// A reply that is no object gives 1002, a non-number code gives 500, and 200 succeeds; any other
// code becomes the error code, with the reply's "message" as its description.
std::optional<Error> OVHTTPClient::checkResponse(const json& response) {
    if (!response.is_object()) return errorWithCode(kCodeNotJson, "返回数据不是json");
    const json& code = jsonutil::member(response, "code");
    if (!code.is_number()) return errorWithCode(kCodeNotNumber, "返回代码非数字");
    int64_t value = jsonutil::integerValue(code);
    if (value == kCodeSuccess) return std::nullopt;
    return errorWithCode(value, jsonutil::stringValue(jsonutil::member(response, "message")));
}

std::string OVHTTPClient::signatureBaseString(const std::string& api, const json& parameters) {
    std::vector<std::string> pairs;
    for (const auto& [key, value] : parameters.items()) {
        // snake_sign is skipped so that an existing signature never signs itself, and nulls are
        // skipped just as they are left out of the body.
        if (key == "snake_sign" || value.is_null()) continue;
        pairs.push_back(key + "=" + parameterText(value));
    }
    std::string joined;
    for (const auto& pair : sortArrayByStringWithArray(pairs)) {
        if (!joined.empty()) joined += '&';
        joined += pair;
    }
    // Example: api "/x" with a=1 and B=2 gives "POST&/x&a=1&B=2".
    return "POST&" + api + "&" + joined;
}

json OVHTTPClient::signedParameters(const std::string& api, const json& parameters) const {
    json params = json::object();
    if (parameters.is_object())
        for (const auto& [key, value] : parameters.items())
            if (!value.is_null()) params[key] = value;

    auto addCommon = [&](const char* key, json value) {
        // A caller's own value wins over each common default.
        if (!hasValue(params, key)) params[key] = std::move(value);
    };
    // In the order of kCommonKeys.
    if (m_deviceId) addCommon("device_id", *m_deviceId);
    addCommon("version", services::appVersion());
    addCommon("platform", "1");
    addCommon("market", "apple");
    addCommon("push_channel", 1);
    addCommon("push_id", m_pushIdSource ? m_pushIdSource() : std::string());

    // Any snake_sign the caller gave is discarded and replaced by the computed one.
    params.erase("snake_sign");
    params["snake_sign"] = HmacSha1(services::signingKey(), signatureBaseString(api, params));
    return params;
}

struct OVHTTPClient::Sent {
    std::string url;
    json params;
    // The signature is masked in every line about this request, and forgotten with it.
    Log::ScopedSecret signature;
};

void OVHTTPClient::POSTRequestWithAPI(const std::string& api, const json& parameters, Success success,
                                      Failure failure) {
    // What the log lines need of the request, shared by both callbacks instead of copied.
    auto sent = std::make_shared<Sent>();
    sent->url = format("%s%s", baseUrl().c_str(), api.c_str());
    sent->params = signedParameters(api, parameters);
    json& params = sent->params;
    sent->signature = Log::ScopedSecret(jsonutil::stringValue(params["snake_sign"]));
    // The body's order: the endpoint's parameters as given, the common ones, "snake_sign".
    platform::net::FormFields fields;
    fields.reserve(params.size());
    // Each key is added at most once and only if signedParameters kept it, so a caller key that is
    // also a common key is not repeated and null values never reach the body.
    auto addField = [&](const std::string& key) {
        auto it = params.find(key);
        if (it == params.end()) return;
        for (const auto& [k, v] : fields)
            if (k == key) return;
        fields.emplace_back(key, parameterText(*it));
    };
    if (parameters.is_object())
        for (const auto& [key, value] : parameters.items())
            if (key != "snake_sign") addField(key);
    // Example: caller keys b and a give the body order b, a, device_id if set, version, platform,
    // market, push_channel, push_id, snake_sign.
    for (const char* key : kCommonKeys) addField(key);
    addField("snake_sign");

    // The success lambda captures this, so the client must outlive the request; both lambdas keep
    // the sent record alive until they run.
    POST(
        sent->url, fields,
        [this, sent, success = std::move(success), failure](const json& reply) {
            deliver(*sent, reply, success, failure);
        },
        [sent, failure](const Error& error) {
            Log::error(format("HTTP Error %s%s-->%s", sent->url.c_str(), logText(sent->params).c_str(),
                              error.description.c_str()));
            // Transport failures reach the caller as code 1001 with the engine's description, and
            // claimFailureRemovesMail keeps the mail on that code.
            fail(failure, errorWithCode(kCodeTransport, error.description));
        });
}

void OVHTTPClient::deliver(const Sent& sent, const json& reply, const Success& success, const Failure& failure) const {
    const std::string& url = sent.url;
    if (auto error = checkResponse(reply)) {
        Log::error(format("HTTP Error %s%s\n-->\n%s\n%s", url.c_str(), logText(sent.params).c_str(),
                          logText(reply).c_str(), error->description.c_str()));
        // A 401 reply only raises the relogin notification; the failure callback is not called.
        if (error->code == kCodeRelogin) {
            NotificationUtils::sendNotification(NOTIFICATION_RELOGIN_KEY);
            return;
        }
        fail(failure, *error);
        return;
    }
    // The longest line of all: built only when it is written.
    if (Log::enabled(platform::LogLevel::Info))
        Log::info(
            format("HTTP Success %s%s\n-->\n%s", url.c_str(), logText(sent.params).c_str(), logText(reply).c_str()));
    try {
        const json& data = jsonutil::member(reply, "data");
        // A missing success callback is turned into an exception so that it is handled like one
        // that throws: it is logged, then the failure callback gets appError.
        if (!success) throw std::bad_function_call();
        success(data);
    } catch (const std::exception& e) {
        Log::error(format("HTTP success callback of %s raised: %s", url.c_str(), e.what()));
        // appError is in the app domain, so claimFailureRemovesMail keeps the mail on it.
        fail(failure, appError());
    } catch (...) {
        Log::error(format("HTTP success callback of %s raised", url.c_str()));
        fail(failure, appError());
    }
}
