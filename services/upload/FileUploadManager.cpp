/*
 * Uploads a local file in two asynchronous steps. A grant request through SnakeAPI supplies a
 * token and a public domain, then putFile, inherited from UploadClient, sends the file with that
 * token. The key in the reply, appended to the domain, is the resulting URL. The endpoint is
 * chosen anew for each upload unless a fixed URL was given at construction. The completion gets
 * either a URL or an error.
 */
#include "services/upload/FileUploadManager.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "services/api/SnakeAPI.h"
#include "services/net/OVHTTPClient.h"

FileUploadManager& FileUploadManager::sharedManager() {
    static FileUploadManager* manager = new FileUploadManager();  // lives past static destruction
    return *manager;
}

// Base classes are initialised before members, so UploadClient receives its copy of the URL before
// m_fixedUploadUrl takes the string by move. An empty URL defers the choice of endpoint to each
// upload.
FileUploadManager::FileUploadManager(std::string uploadUrl)
    : UploadClient(uploadUrl), m_fixedUploadUrl(std::move(uploadUrl)) {}

platform::Error FileUploadManager::uploadError() {
    return platform::Error{kErrorDomain, kErrorCode, kErrorText};
}

void FileUploadManager::uploadFile(const std::string& path, Completion completion) {
    SnakeAPI::configApiGetUploadTokenWithBucket(
        kBucket,
        [this, path, completion](const nlohmann::json& grant) {
            // An absent value reads as empty, which the check below turns into uploadError.
            std::string token = platform::jsonutil::stringAt(grant, "token").value_or("");
            std::string domain = platform::jsonutil::stringAt(grant, "domain").value_or("");
            // Without a domain there is no URL to build: do not spend the token.
            if (token.empty() || domain.empty()) {
                platform::Log::warning("upload grant without token or domain");
                return completion(std::nullopt, uploadError());
            }
            // Re-read on every upload, so a changed setting or base URL takes effect from the next
            // upload when no fixed URL was given.
            std::string endpoint = m_fixedUploadUrl;
            if (endpoint.empty())
                endpoint = platform::Settings::string("upload_url", OVHTTPClient::sharedClient().baseUrl() + "upload");
            // Set on the shared client just before putFile, so this upload goes to the endpoint
            // just chosen.
            setUploadUrl(endpoint);
            putFile(path, "", token, [domain, completion](const std::optional<nlohmann::json>& reply) {
                // A missing reply and a reply without a key both end in uploadError. Otherwise the
                // two strings are joined as they stand: domain "d/" and key "k" give "d/k".
                std::string key = reply ? platform::jsonutil::stringAt(*reply, "key").value_or("") : "";
                if (key.empty()) return completion(std::nullopt, uploadError());
                completion(domain + key, std::nullopt);
            });
        },
        [completion](const platform::Error& error) { completion(std::nullopt, error); });
}
