// The store's uploads (the cloud-storage stand-in) and its generated pictures.
#include "tools/gameserver/StoreInternals.h"

#include <fcntl.h>
#include <unistd.h>

#include <regex>
#include <string_view>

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
    const int64_t now = m_nowMillis();
    // Expired tokens go, and an account's oldest beyond the few it may hold unused.
    db().run("DELETE FROM upload_tokens WHERE expires_at < ?", now);
    db().run(
        "DELETE FROM upload_tokens WHERE account_id = ? AND token NOT IN "
        "(SELECT token FROM upload_tokens WHERE account_id = ? ORDER BY expires_at DESC LIMIT ?)",
        account.id, account.id, kMaxUploadTokens - 1);
    std::string token = randomHex() + randomHex();
    db().run("INSERT INTO upload_tokens(token, account_id, bucket, expires_at) VALUES(?, ?, ?, ?)", token, account.id,
             *bucket, now + kUploadGrantMillis);
    // The uploads of tokens expired meanwhile that nothing took go with them.
    int64_t last = m_lastUploadSweep.load();
    if (now - last >= kUploadSweepMillis && m_lastUploadSweep.compare_exchange_strong(last, now))
        call.unusedUploads = deleteUnusedUploads(0);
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

std::optional<std::string> GameStore::storeUploadFile(const std::string& token, const fs::path& received,
                                                      std::string& error, int& status) {
    platform::FileDescriptor fd(::open(received.c_str(), O_RDONLY | O_CLOEXEC));
    char head[4] = {};
    const ssize_t headBytes = fd ? ::read(fd.get(), head, sizeof head) : -1;
    std::error_code ec;
    const auto size = fs::file_size(received, ec);
    status = 500;
    if (!fd || headBytes < 0 || ec) {
        error = "cannot store the file";
        return std::nullopt;
    }
    Connection c(*this, true);
    std::vector<std::string> unused;
    try {
        Transaction t(db());
        int64_t accountId = 0;
        {
            Statement s = db().prepare("SELECT account_id, expires_at, used FROM upload_tokens WHERE token = ?");
            s.bindAll(token);
            if (token.empty() || !s.step() || s.integer(2) != 0 || s.integer(1) < m_nowMillis()) {
                error = "invalid or expired upload token";
                status = 401;
                return std::nullopt;
            }
            accountId = s.integer(0);
        }
        // Spent by its upload, whether or not the file is kept.
        db().run("DELETE FROM upload_tokens WHERE token = ?", token);
        unused = deleteUnusedUploads(accountId);
        const uint64_t kept = static_cast<uint64_t>(
            db().queryInteger("SELECT COALESCE(SUM(size), 0) FROM uploads WHERE account_id = ?", accountId)
                .value_or(0));
        if (kept + size > m_uploadQuota) {
            t.commit();
            removeUploadFiles(unused);
            error = "the account keeps as many uploads as it may";
            status = 507;
            return std::nullopt;
        }
        // The name is the server's own; nothing of the client's request reaches the path.
        const std::string_view begins(head, static_cast<size_t>(headBytes));
        const char* ext = begins.rfind("\x89PNG", 0) == 0        ? ".png"
                          : begins.rfind("\xFF\xD8\xFF", 0) == 0 ? ".jpg"
                                                                 : ".bin";
        std::string key = randomHex() + ext;
        const fs::path target = m_dataDir / "files" / key;
        // On disk before it is acknowledged, as a written file is; named only once its row is.
        if (::fsync(fd.get()) != 0) {
            if (errno == ENOSPC) noteDiskFull("an upload");
            error = "cannot store the file";
            return std::nullopt;
        }
        db().run("INSERT INTO uploads VALUES(?, ?, ?, ?)", key, accountId, static_cast<int64_t>(size), m_nowMillis());
        t.commit();
        m_diskFull = false;
        removeUploadFiles(unused);
        if (::rename(received.c_str(), target.c_str()) != 0) {
            // The row names a file that is not there: served as missing, never as another's.
            platform::Log::error("gameserver: upload: cannot move " + key + " into place");
        } else if (platform::FileDescriptor dir(
                       ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                   dir) {
            ::fsync(dir.get());
        }
        status = 200;
        return key;
    } catch (const DatabaseError& e) {
        if (e.code == DatabaseError::kFull)
            noteDiskFull("an upload");
        else
            platform::Log::error(std::string("gameserver: upload: ") + e.what());
        error = "storage failure";
        status = 500;
        return std::nullopt;
    }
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

std::vector<std::string> GameStore::deleteUnusedUploads(int64_t accountId) {
    // A batch at a time: what is left goes at the next look.
    std::vector<std::string> names;
    {
        Statement s = db().prepare(
            "SELECT name FROM uploads u WHERE (? = 0 OR u.account_id = ?) AND u.created_at < ? "
            "AND NOT EXISTS (SELECT 1 FROM accounts WHERE avatar_upload = u.name) "
            "AND NOT EXISTS (SELECT 1 FROM accounts WHERE album_upload = u.name) LIMIT 1000");
        s.bindAll(accountId, accountId, m_nowMillis() - kUploadGrantMillis);
        while (s.step()) names.push_back(s.text(0));
    }
    for (const std::string& name : names) db().run("DELETE FROM uploads WHERE name = ?", name);
    return names;
}

void GameStore::removeUploadFiles(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
        const fs::path file = m_dataDir / "files" / name;
        if (::unlink(file.c_str()) != 0 && errno != ENOENT)
            platform::Log::error("gameserver: cannot remove the unused upload " + file.string());
    }
}

void GameStore::removeStrayUploadFiles() const {
    std::error_code ec;
    for (fs::directory_iterator it(m_dataDir / "files", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only names the store gives its uploads: 32 hex digits and an extension of its own.
        static const std::regex stored(R"([0-9a-f]{32}\.(png|jpg|bin))");
        if (!std::regex_match(name, stored) || db().queryInteger("SELECT 1 FROM uploads WHERE name = ?", name))
            continue;
        std::error_code removeError;
        if (it->is_regular_file(removeError) && fs::remove(it->path(), removeError))
            platform::Log::info("gameserver: removed a file no upload names: " + it->path().string());
    }
}

std::optional<fs::path> GameStore::uploadedFile(const std::string& key) const {
    Connection c(*this, false);
    // Only names the store made itself are served; they are looked up, never built from the request.
    if (!db().queryInteger("SELECT 1 FROM uploads WHERE name = ?", key)) return std::nullopt;
    return m_dataDir / "files" / key;
}

}  // namespace gameserver
