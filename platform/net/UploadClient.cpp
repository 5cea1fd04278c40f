/*
 * Uploads a local file to object storage as a multipart POST and turns the HTTP reply into a JSON
 * object or nothing. putFile checks the token on the calling thread, then reads and checks the
 * file in a WorkerPool job, builds the form and hands it to HttpEngine. Every failure path logs a
 * reason that leaves out the token and completes with std::nullopt.
 */
#include "platform/net/UploadClient.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpEngine.h"

namespace platform::net {

namespace {
constexpr double kTimeoutSeconds = 60.0;

// Posts the empty answer to the main queue instead of calling done directly, so the early token
// check and the worker-side failures both answer later, on the main queue.
void fail(const UploadClient::Completion& done, const std::string& why) {
    Log::warning("upload failed: " + why);
    RunLoop::main().post([done] { done(std::nullopt); });
}

void appendField(std::string& body, const std::string& boundary, const std::string& name, const std::string& value) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// The file name as sent in the form: the last path component, without quotes or line breaks.
std::string safeFileName(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    std::string out;
    for (char c : name)
        if (c != '"' && c != '\r' && c != '\n' && c != '\\') out += c;
    return out.empty() ? "file" : out;
}
}  // namespace

UploadClient::UploadClient(std::string uploadUrl) : m_uploadUrl(std::move(uploadUrl)) {}

void UploadClient::putFile(const std::string& path, const std::string& key, const std::string& token, Completion done) {
    if (token.empty()) return fail(done, "no upload token");
    // The url is copied now, so a later setUploadUrl() does not change an upload already started;
    // every argument is captured by value because the job outlives this call.
    std::string url = m_uploadUrl;
    WorkerPool::shared().submit([url, path, key, token, done] {
        std::error_code ec;
        auto size = std::filesystem::file_size(path, ec);
        if (ec) return fail(done, "cannot read " + path);
        // The size is checked before reading, so an oversized file is refused without being
        // loaded.
        if (size > kMaxFileBytes) return fail(done, "file too large: " + path);
        std::string contents;
        if (!readFile(path, contents, kMaxFileBytes)) return fail(done, "cannot read " + path);

        // Each upload gets a fresh boundary, made from a hash of a unique id, to separate the form
        // parts.
        std::string boundary = "----coiltrek" + crypto::md5Hex(crypto::uniqueId());
        std::string body;
        appendField(body, boundary, "token", token);
        // An empty key leaves the field out, so the service chooses the object's name.
        if (!key.empty()) appendField(body, boundary, "key", key);
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                safeFileName(path) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        body += contents;
        body += "\r\n--" + boundary + "--\r\n";

        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.body = std::move(body);
        request.contentType = "multipart/form-data; boundary=" + boundary;
        request.timeoutSeconds = kTimeoutSeconds;
        HttpEngine::shared().start(
            std::move(request), [done](const std::optional<Error>& error, const HttpResponse& response) {
                if (error) {
                    Log::warning("upload failed: " + error->description);
                    return done(std::nullopt);
                }
                // The reply is decoded with these three content types as the accepted ones; a
                // decode error ends the upload with nothing.
                auto reply = HttpClient::decodeJsonReply(response, {"application/json", "text/json", "text/plain"});
                if (auto* failure = std::get_if<Error>(&reply)) {
                    Log::warning("upload failed: " + failure->description);
                    return done(std::nullopt);
                }
                auto& object = std::get<nlohmann::json>(reply);
                // A JSON array or scalar also counts as a failure; only an object reaches done.
                if (!object.is_object()) {
                    Log::warning("upload failed: the reply is no JSON object");
                    return done(std::nullopt);
                }
                done(object);
            });
    });
}

}  // namespace platform::net
