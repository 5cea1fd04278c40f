// The store's uploads (the cloud-storage stand-in) and its generated pictures.
#include "tools/gameserver/StoreInternals.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/foundation/Directories.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"

namespace gameserver {

namespace fs = std::filesystem;

Reply GameStore::configUploadToken(Call& call) {
    auto& account = call.account;
    auto bucket = call.text("bucket");
    if (!bucket) return call.refusal;
    if (*bucket != kUploadBucket) return Reply::refuse(400, "未知的存储空间");
    std::string token = randomHex() + randomHex();
    db().run("INSERT INTO upload_tokens(token, account_id, bucket, expires_at) VALUES(?, ?, ?, ?)", token, account.id,
             *bucket, m_nowMillis() + kUploadGrantMillis);
    return Reply::ok({{"token", token}, {"domain", call.baseUrl + "files/"}});
}

Reply GameStore::configShareQrCode(Call& call) {
    // The name is drawn from when fetched; nothing is drawn or kept for a reply that only names it.
    const std::string prefix = "http://";
    const std::string authority = call.baseUrl.substr(prefix.size(), call.baseUrl.size() - prefix.size() - 1);
    return Reply::ok({{"share_qr_code_url", Content::imageUrl(call.baseUrl, m_qrCodes.nameFor(authority))}});
}

std::optional<std::string> GameStore::image(const std::string& name) {
    if (const std::string* bytes = m_content.image(name)) return *bytes;
    if (auto drawn = m_qrCodes.draw(name)) return *drawn;
    return std::nullopt;
}

std::optional<std::string> GameStore::storeUpload(const std::string& token, const std::string& bytes,
                                                  std::string& error, bool& refused) {
    return storeUploadWith(
        token, bytes.substr(0, 4), bytes.size(), error, refused,
        [&](const fs::path& target) { return platform::writeFileAtomically(target, bytes, 0600); },
        [](const fs::path&) { return true; });
}

std::optional<std::string> GameStore::storeUploadFile(const std::string& token, const fs::path& received,
                                                      std::string& error, bool& refused) {
    platform::FileDescriptor fd(::open(received.c_str(), O_RDONLY | O_CLOEXEC));
    char head[4] = {};
    const ssize_t headBytes = fd ? ::read(fd.get(), head, sizeof head) : -1;
    std::error_code ec;
    const auto size = fs::file_size(received, ec);
    if (!fd || headBytes < 0 || ec) {
        refused = false;
        error = "cannot store the file";
        return std::nullopt;
    }
    return storeUploadWith(
        token, std::string(head, static_cast<size_t>(headBytes)), size, error, refused,
        // On disk before it is acknowledged, as a written file is; named only once its row is.
        [&](const fs::path&) {
            if (::fsync(fd.get()) == 0) return true;
            if (errno == ENOSPC) noteDiskFull("an upload");
            return false;
        },
        [&](const fs::path& target) {
            if (::rename(received.c_str(), target.c_str()) != 0) return false;
            platform::FileDescriptor dir(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (dir) ::fsync(dir.get());
            return true;
        });
}

bool GameStore::uploadGrantLive(const std::string& token) {
    if (token.empty()) return false;
    try {
        Connection c(*this, false);
        return db()
            .queryInteger("SELECT 1 FROM upload_tokens WHERE token = ? AND used = 0 AND expires_at >= ?", token,
                          m_nowMillis())
            .has_value();
    } catch (const DatabaseError& e) {
        platform::Log::error(std::string("gameserver: upload grant: ") + e.what());
        return false;
    }
}

std::optional<std::string> GameStore::storeUploadWith(const std::string& token, const std::string& head, uint64_t size,
                                                      std::string& error, bool& refused,
                                                      const std::function<bool(const fs::path&)>& write,
                                                      const std::function<bool(const fs::path&)>& place) {
    Connection c(*this, true);
    refused = false;
    try {
        Transaction t(db());
        Statement s = db().prepare("SELECT account_id, expires_at, used FROM upload_tokens WHERE token = ?");
        s.bindAll(token);
        if (token.empty() || !s.step() || s.integer(2) != 0 || s.integer(1) < m_nowMillis()) {
            error = "invalid or expired upload token";
            refused = true;
            return std::nullopt;
        }
        int64_t accountId = s.integer(0);
        db().run("UPDATE upload_tokens SET used = 1 WHERE token = ?", token);
        // The name is the server's own; nothing of the client's request reaches the path.
        const char* ext = head.rfind("\x89PNG", 0) == 0 ? ".png" : head.rfind("\xFF\xD8\xFF", 0) == 0 ? ".jpg" : ".bin";
        std::string key = randomHex() + ext;
        const fs::path target = m_dataDir / "files" / key;
        if (!write(target)) {
            error = "cannot store the file";
            return std::nullopt;
        }
        db().run("INSERT INTO uploads VALUES(?, ?, ?, ?)", key, accountId, static_cast<int64_t>(size), m_nowMillis());
        try {
            t.commit();
        } catch (const DatabaseError&) {
            // A written file whose row was not committed is no one's: it goes.
            ::unlink(target.c_str());
            throw;
        }
        m_diskFull = false;
        if (!place(target)) {
            // The row names a file that is not there: served as missing, never as another's.
            platform::Log::error("gameserver: upload: cannot move " + key + " into place");
        }
        return key;
    } catch (const DatabaseError& e) {
        if (e.code == DatabaseError::kFull)
            noteDiskFull("an upload");
        else
            platform::Log::error(std::string("gameserver: upload: ") + e.what());
        error = "storage failure";
        return std::nullopt;
    }
}

std::optional<fs::path> GameStore::uploadedFile(const std::string& key) const {
    Connection c(*this, false);
    // Only names the store made itself are served; they are looked up, never built from the request.
    if (!db().queryInteger("SELECT 1 FROM uploads WHERE name = ?", key)) return std::nullopt;
    return m_dataDir / "files" / key;
}

}  // namespace gameserver
