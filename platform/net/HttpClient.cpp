/*
 * Turns form fields and URLs into requests for the shared transfer engine and checks each reply
 * before handing it on. A POST reply is judged by decodeJsonReply on the transfer thread through
 * the request's prepare hook, and the result comes back in the response's prepared pointer. A GET
 * reply is judged by status alone, in the completion. The acceptable types are captured by value
 * when the request is made, so changing the list affects only later requests.
 */
#include "platform/net/HttpClient.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/net/HttpEngine.h"
#include "platform/net/NetError.h"

namespace platform::net {
namespace {

constexpr const char* kFormContentType = "application/x-www-form-urlencoded; charset=utf-8";

// Any status outside 200-299 becomes a bad-status error: a 204 passes, a 304 or 404 does not.
std::optional<Error> statusError(const HttpResponse& response) {
    if (response.status >= 200 && response.status <= 299) return std::nullopt;
    return Error{kNetErrorDomain, kNetErrorBadStatus,
                 format("Request failed: the server answered with HTTP status %ld.", response.status)};
}

}  // namespace

HttpClient::HttpClient() : m_acceptableContentTypes{"application/json", "text/json", "text/javascript"} {}

std::string HttpClient::mediaType(std::string_view contentType) {
    // Keeps what comes before the first ";" (the whole string when there is none), trims spaces
    // and tabs and lower-cases it: " Application/JSON ; charset=utf-8" gives "application/json".
    std::string_view type = contentType.substr(0, contentType.find(';'));
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    while (!type.empty() && isSpace(type.front())) type.remove_prefix(1);
    while (!type.empty() && isSpace(type.back())) type.remove_suffix(1);
    std::string out(type);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::variant<nlohmann::json, Error> HttpClient::decodeJsonReply(const HttpResponse& response,
                                                                const std::vector<std::string>& acceptableTypes) {
    if (auto error = statusError(response)) return *error;
    std::string type = mediaType(response.contentType);
    // An exact match against the list after normalising, so with the defaults
    // "application/vnd.api+json" is refused.
    if (std::find(acceptableTypes.begin(), acceptableTypes.end(), type) == acceptableTypes.end()) {
        return Error{kNetErrorDomain, kNetErrorUnacceptableContent,
                     format("Request failed: unacceptable content type \"%s\".", type.c_str())};
    }
    auto json = jsonutil::parse(response.body);
    // An empty result from the parser becomes a not-JSON error, which is distinct from a
    // content-type refusal.
    if (!json) return Error{kNetErrorDomain, kNetErrorNotJson, "The reply is not a JSON object or array."};
    return std::move(*json);
}

uint64_t HttpClient::POST(const std::string& url, const FormFields& fields, JsonSuccess success, Failure failure) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = formEncode(fields);
    request.contentType = kFormContentType;
    request.timeoutSeconds = m_timeoutSeconds;
    request.maxResponseBytes = m_maxResponseBytes;
    using Decoded = std::variant<nlohmann::json, Error>;
    // Decoded on the transfer thread: parsing a large reply would otherwise hold up the main one.
    request.prepare = [types = m_acceptableContentTypes](const HttpResponse& response) {
        // The variant is held through a type-erased shared pointer so the engine can carry it
        // without knowing its type; the completion below casts it back to the same Decoded type,
        // so the two must stay in step.
        return std::static_pointer_cast<const void>(std::make_shared<const Decoded>(decodeJsonReply(response, types)));
    };
    return HttpEngine::shared().start(
        std::move(request), [success = std::move(success), failure = std::move(failure)](
                                const std::optional<Error>& error, const HttpResponse& response) {
            // Transport errors such as a timeout or the size cap arrive here without a decoded
            // value, because the engine runs prepare only when the transfer succeeded.
            if (error) return failure(*error);
            auto decoded = std::static_pointer_cast<const Decoded>(response.prepared);
            if (auto* e = std::get_if<Error>(decoded.get())) return failure(*e);
            success(std::get<nlohmann::json>(*decoded));
        });
}

uint64_t HttpClient::GET(const std::string& url, BytesSuccess success, Failure failure) {
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = m_timeoutSeconds;
    request.maxResponseBytes = m_maxResponseBytes;
    return HttpEngine::shared().start(std::move(request),
                                      [success = std::move(success), failure = std::move(failure)](
                                          const std::optional<Error>& error, const HttpResponse& response) {
                                          if (error) return failure(*error);
                                          // Unlike POST, the status check runs on the main queue
                                          // inside the completion, since this request has no
                                          // prepare hook.
                                          if (auto bad = statusError(response)) return failure(*bad);
                                          success(response);
                                      });
}

}  // namespace platform::net
