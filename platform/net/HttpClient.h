#pragma once
// An HTTP client over the transfer engine: form-encoded POSTs whose replies are decoded as
// JSON, and plain GETs of bytes. Every callback runs on the main queue.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Error.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpMessage.h"

namespace platform::net {

class HttpClient {
public:
    using JsonSuccess = std::function<void(const nlohmann::json& reply)>;
    using BytesSuccess = std::function<void(const HttpResponse& response)>;
    using Failure = std::function<void(const Error& error)>;

    HttpClient();
    virtual ~HttpClient() = default;

    double timeoutSeconds() const { return m_timeoutSeconds; }
    void setTimeoutSeconds(double seconds) { m_timeoutSeconds = seconds; }
    // Media types (lower case, without parameters) whose bodies are decoded as JSON.
    const std::vector<std::string>& acceptableContentTypes() const { return m_acceptableContentTypes; }
    void setAcceptableContentTypes(std::vector<std::string> types) { m_acceptableContentTypes = std::move(types); }
    size_t maxResponseBytes() const { return m_maxResponseBytes; }
    void setMaxResponseBytes(size_t bytes) { m_maxResponseBytes = bytes; }

    // POSTs the fields form-encoded (UTF-8). `success` gets the decoded JSON object or array of a
    // reply with status 200-299 and an acceptable content type; every other outcome reaches
    // `failure`. Returns the transfer's id (HttpEngine::cancel).
    uint64_t POST(const std::string& url, const FormFields& fields, JsonSuccess success, Failure failure);
    // GETs the bytes of a reply with status 200-299, whatever its content type.
    uint64_t GET(const std::string& url, BytesSuccess success, Failure failure);

    // The checks a POST reply goes through, in order: status, content type, JSON.
    static std::variant<nlohmann::json, Error> decodeJsonReply(const HttpResponse& response,
                                                               const std::vector<std::string>& acceptableTypes);
    // "Text/JSON; charset=utf-8" -> "text/json".
    static std::string mediaType(std::string_view contentType);

private:
    double m_timeoutSeconds = 10.0;
    std::vector<std::string> m_acceptableContentTypes;
    size_t m_maxResponseBytes = kDefaultMaxResponseBytes;
};

}  // namespace platform::net
