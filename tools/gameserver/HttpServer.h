#pragma once
// The game server's HTTP front over GNU libmicrohttpd: the library parses each request as its
// bytes come (headers, fixed-length and chunked bodies), bounds the connections and the memory
// of each, ends idle ones and streams the replies. What it leaves to this class: a deadline for
// a request's headers and body together, bodies held within a limit set per request (in memory,
// or a form's file field written to disk as it comes), and replies that wait (a delay, a hold)
// without taking a thread. The library's header stays inside HttpServer.cpp.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gameserver {

// How a request's body is taken, decided once its headers are in.
struct BodyPolicy {
    // Above this many bytes the handler is called with HttpRequest::tooLarge: at once when the declared length
    // says so (after reading and dropping it while it is within `drainBytes` more, so that a
    // client that sends the body before reading reads the answer); a chunked body as soon as it
    // passes the limit, its rest dropped.
    uint64_t maxBytes = 0;
    uint64_t drainBytes = 16 * 1024 * 1024;
    // A multipart/form-data body: the field named `fileField` goes to a new file in `spoolDir`,
    // the other fields (up to maxFieldBytes each) to memory. Otherwise the body is kept whole.
    bool multipart = false;
    std::string fileField;
    std::filesystem::path spoolDir;
    uint64_t maxFileBytes = 0;
    size_t maxFieldBytes = 4096;
};

// A file received as a form field, in a temporary file of its own that the request removes
// unless the handler takes it (moves it elsewhere).
struct ReceivedFile {
    std::filesystem::path path;
    uint64_t bytes = 0;
    bool tooLarge = false;  // above BodyPolicy::maxFileBytes: only the first bytes were kept
};

struct HttpRequest {
    std::string method;  // GET for HEAD too (the library leaves out the body)
    std::string path;    // decoded, without the query
    std::string host, contentType;
    std::string remoteIp;
    std::string body;  // a body kept whole
    // A multipart body: its fields, and whether it parsed.
    std::map<std::string, std::string> fields;
    std::optional<ReceivedFile> file;
    bool malformed = false;
    // The body passed BodyPolicy::maxBytes (and was dropped): the handler answers 413.
    bool tooLarge = false;
    // Set on the second call of a request whose first reply was deferred.
    bool resumed = false;
};

// What the handler asks the server to wait for before serving the request again (as resumed):
// until `until`, or until `ready()` holds when wake() is called, whichever comes first.
struct Deferral {
    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
    std::function<bool()> ready;
    std::function<void()> onResume;  // runs once: before the request is served again, or as its connection ends
};

struct HttpReply {
    int status = 200;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Instead of `body`: bytes that outlive the reply (they are sent as they are, not copied) ...
    const std::string* staticBody = nullptr;
    std::shared_ptr<const std::string> sharedBody;
    // ... or an open file of this size, streamed and then closed by the server.
    int fd = -1;
    uint64_t fileBytes = 0;
    std::optional<Deferral> defer;

    void set(std::string content, std::string type) {
        body = std::move(content);
        contentType = std::move(type);
    }
};

class HttpServer {
public:
    struct Limits {
        // From a connection's opening (or the end of its previous reply plus idleTimeout) to the
        // last byte of the request: a request unfinished then is answered 408 and closed.
        std::chrono::milliseconds requestDeadline{3000};
        // A kept-alive connection that sends nothing this long is closed (whole seconds).
        std::chrono::seconds idleTimeout{5};
        size_t maxConnections = 4096;
        size_t memoryPerConnection = 32 * 1024;  // headers and the library's buffers
        unsigned threads = 0;                    // 0: four per core
    };
    using Policy = std::function<BodyPolicy(const HttpRequest&)>;
    using Handler = std::function<void(HttpRequest&, HttpReply&)>;

    HttpServer(Limits limits, Policy policy, Handler handler);
    ~HttpServer();  // stops serving
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds host:port (0: a free port) and serves; the bound port, or 0.
    int start(const std::string& host, int port);
    // Lets every deferred request go (served as resumed), then closes every connection; returns
    // once the threads have ended.
    void stop();
    // Checks the `ready` of every deferred request.
    void wake();
    size_t openConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace gameserver
