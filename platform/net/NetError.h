#pragma once
// The error domain and codes of the HTTP layer; descriptions carry the details.
#include <cstdint>

namespace platform::net {

inline constexpr const char* kNetErrorDomain = "platform.net";

enum NetErrorCode : int64_t {
    kNetErrorTransport = 1,            // any other transfer failure
    kNetErrorCannotConnect = 2,        // refused, unreachable or unknown host
    kNetErrorTimedOut = 3,             // the request's time ran out
    kNetErrorUnsupportedUrl = 4,       // malformed URL or a scheme other than http and https
    kNetErrorTooLarge = 5,             // the reply exceeds the request's cap
    kNetErrorBadStatus = 6,            // HTTP status outside 200-299
    kNetErrorUnacceptableContent = 7,  // a content type the client does not take
    kNetErrorNotJson = 8,              // the body is no JSON object or array
    kNetErrorRedirect = 9,             // a redirect the request does not follow
};

}  // namespace platform::net
