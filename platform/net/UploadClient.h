#pragma once
// Client of the cloud object storage: uploads a local file with a token that the storage
// owner issued, as multipart/form-data ("token", optionally "key", and "file"), and hands
// back the storage service's reply, which names the stored object under "key".
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform::net {

class UploadClient {
public:
    // Files above this size are not sent.
    static constexpr size_t kMaxFileBytes = 8u * 1024u * 1024u;

    // Runs once on the main queue: the reply object on success, nothing on any failure
    // (an unreadable file, an empty token, a transfer error, a status other than 2xx, a reply
    // that is not a JSON object). Failures are logged without the token.
    using Completion = std::function<void(const std::optional<nlohmann::json>& reply)>;

    // `uploadUrl` is the storage service's upload endpoint.
    explicit UploadClient(std::string uploadUrl);
    const std::string& uploadUrl() const { return m_uploadUrl; }
    void setUploadUrl(std::string url) { m_uploadUrl = std::move(url); }

    // An empty `key` lets the service choose the object's name.
    void putFile(const std::string& path, const std::string& key, const std::string& token, Completion done);

private:
    std::string m_uploadUrl;
};

}  // namespace platform::net
