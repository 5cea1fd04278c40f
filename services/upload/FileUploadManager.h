#pragma once
// Stores a local file in the cloud object storage and yields the public URL of the stored
// object. Every upload asks the game server for a fresh grant (token and public domain).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/net/UploadClient.h"

class FileUploadManager : public platform::net::UploadClient {
public:
    static constexpr const char* kBucket = "tarnel";
    // The storage stand-in is the local game server's; its short name completes the domain.
    static constexpr const char* kErrorDomain = "com.orvane.coiltrek.tarnel";
    static constexpr int64_t kErrorCode = 1001;
    static constexpr const char* kErrorText = "上传失败";

    // (object URL or nothing, error or nothing): exactly one of the two is set.
    using Completion =
        std::function<void(const std::optional<std::string>& url, const std::optional<platform::Error>& error)>;

    // Made once, on first use from any thread.
    static FileUploadManager& sharedManager();

    // With no URL, each upload goes to the setting "upload_url", by default the game server's
    // base URL followed by "upload" (the local game server is the storage stand-in).
    explicit FileUploadManager(std::string uploadUrl = {});

    // Main thread. The completion runs once on the main queue, except when the grant request is
    // answered with 401 (then the re-login takes over and nothing runs).
    void uploadFile(const std::string& path, Completion completion);

    static platform::Error uploadError();

private:
    std::string m_fixedUploadUrl;
};
