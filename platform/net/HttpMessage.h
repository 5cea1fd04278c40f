#pragma once
// Plain data of one HTTP exchange, shared by the transfer engine and the clients built on it.
#include <cstddef>
#include <string>

namespace platform::net {

// Replies larger than this are refused unless a request sets its own cap.
inline constexpr size_t kDefaultMaxResponseBytes = 8u * 1024u * 1024u;

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::string body;         // sent for POST
    std::string contentType;  // of the body; empty sends none
    double timeoutSeconds = 10.0;
    size_t maxResponseBytes = kDefaultMaxResponseBytes;
    // Redirects followed, never from https to http; a 3xx reply beyond them is a failure.
    int maxRedirects = 0;
};

struct HttpResponse {
    long status = 0;
    std::string contentType;  // the reply's Content-Type header as sent, "" when absent
    std::string body;
    std::string url;  // where the reply came from, after redirects
};

}  // namespace platform::net
