#pragma once
// Plain data of one HTTP exchange, shared by the transfer engine and the clients built on it.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform::net {

// Replies larger than this are refused unless a request sets its own cap.
inline constexpr size_t kDefaultMaxResponseBytes = 8u * 1024u * 1024u;

struct HttpResponse;

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;
    std::string body;         // sent for POST
    std::string contentType;  // of the body; empty sends none
    double timeoutSeconds = 10.0;
    size_t maxResponseBytes = kDefaultMaxResponseBytes;
    // Runs on the transfer thread once a reply has come whole, before its completion is queued
    // for the main thread: work on the reply that need not hold the main thread up (decoding
    // it, for one). What it returns reaches the completion as HttpResponse::prepared.
    std::function<std::shared_ptr<const void>(const HttpResponse&)> prepare;
};

struct HttpResponse {
    long status = 0;
    std::string contentType;  // the reply's Content-Type header as sent, "" when absent
    std::string body;
    std::string url;                       // where the reply came from, after redirects
    std::shared_ptr<const void> prepared = nullptr;  // what the request's `prepare` made of the reply
};

}  // namespace platform::net
