#pragma once
// The game server's state and the logic of every endpoint, over one SQLite database. The HTTP
// threads may call in at will: each call runs on a connection of its own, in one transaction;
// calls that write take turns, calls that only read run side by side on their own snapshots.
// Its parts live in files by what they keep, over the database layer of GameStore.cpp (the
// connections lent to each call, the schema, the endpoint table): StoreAccounts.cpp (accounts
// and sessions), StoreSkins.cpp (skins and coins), StoreMail.cpp (mail), StoreRankings.cpp
// (scores and rankings), StoreUploads.cpp (uploads and pictures), StoreSharing.cpp (share codes).
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/gameserver/Content.h"
#include "tools/gameserver/Database.h"
#include "tools/gameserver/GameServer.h"
#include "tools/gameserver/QrCodes.h"

namespace gameserver {

// The envelope of one reply: code 200 carries `data`, any other code is a refusal with `message`.
struct Reply {
    int64_t code = 200;
    std::string message;
    nlohmann::json data;

    static Reply ok(nlohmann::json data) { return {200, "", std::move(data)}; }
    static Reply refuse(int64_t code, std::string message) { return {code, std::move(message), nullptr}; }
};

class GameStore {
public:
    // Opens (creating and seeding on first use) <dataDir>/gameserver.sqlite3; throws
    // DatabaseError when it cannot.
    GameStore(const std::filesystem::path& dataDir, Content content, std::function<int64_t()> nowMillis);
    ~GameStore();

    // Where the server listens, once it does: an avatar URL on this server names this address
    // (or a loopback name for it, when it listens there or everywhere; or the addresses and name
    // of this machine, when it listens everywhere), and so does a share QR code.
    void setServerAddress(const std::string& host, int port);
    // Whether a Host header may stand in the URLs the server hands out.
    static bool validAuthority(const std::string& host);

    // Whether `path` names an endpoint.
    bool hasEndpoint(const std::string& path) const;
    // Runs one endpoint; `baseUrl` (ending with "/") is where the reply's URLs point.
    Reply handle(const std::string& path, const Params& params, const std::string& baseUrl);

    // Content pictures and the generated share QR codes, by name (a QR code drawn first if need be).
    std::optional<std::string> image(const std::string& name);
    const std::string* contentImage(const std::string& name) const { return m_content.image(name); }
    QrCodes& qrCodes() { return m_qrCodes; }
    const std::string& sharePage() const { return m_content.sharePage(); }

    // Cloud-storage stand-in: stores the file received in `received` (in the folder of the
    // stored files) under a new key when `token` is a live grant, moving it into place once the
    // upload's row is committed. A grant serves one upload and is spent by it. An account keeps
    // the uploads its profile uses and those younger than a grant, within its quota
    // (setUploadQuota). Otherwise nothing, the file left where it is, with `error` set and
    // `status` the HTTP status that tells why: 401 a bad grant, 507 the account's quota full,
    // 500 a storage failure.
    std::optional<std::string> storeUploadFile(const std::string& token, const std::filesystem::path& received,
                                               std::string& error, int& status);
    // The bytes of uploads one account may keep at once.
    void setUploadQuota(uint64_t bytes) { m_uploadQuota = bytes; }
    // Whether `token` is a live upload grant now (it is used only when the upload is stored).
    bool uploadGrantLive(const std::string& token);
    // Says once, until a write succeeds again, that the disk is full; `what` names what failed.
    void noteDiskFull(const std::string& what);
    // The stored file of a key; nothing for a key the store did not make.
    std::optional<std::filesystem::path> uploadedFile(const std::string& key) const;

    // Test helpers (see GameServer).
    std::string sidOf(const std::string& uid);
    nlohmann::json userPayload(const std::string& uid, const std::string& baseUrl);
    bool setCoins(const std::string& uid, int64_t coins);
    std::optional<int64_t> coins(const std::string& uid);
    uint64_t addPublicMail(const std::string& title, const std::string& content, const nlohmann::json& attachments,
                           uint64_t addTimeMillis);
    uint64_t addUserMail(const std::string& uid, const std::string& title, const std::string& content,
                         const nlohmann::json& attachments, uint64_t addTimeMillis);
    bool addShareReward(const std::string& uid, int64_t coins);

private:
    struct Account;
    struct Call;
    using Handler = Reply (GameStore::*)(Call&);
    struct Endpoint {
        Handler handler;
        bool signedIn;  // needs the caller's live "uid" and "sid"
        bool writes;    // changes the database (only these take the write lock)
    };
    class Connection;

    // The connection of the call running on this thread.
    Database& db() const;
    std::unique_ptr<Database> open() const;

    void createSchema();
    void seed();
    std::optional<Account> accountByUid(const std::string& uid);
    static std::optional<Account> readAccount(Statement& s);
    std::optional<Account> accountById(int64_t id);
    // The caller's account when "uid" and "sid" name its live session; otherwise a refusal.
    std::optional<Account> authenticate(Call& call, Reply& refusal);
    int64_t createAccount(int64_t loginType);
    std::string newSession(int64_t accountId);
    nlohmann::json payload(const Account& account, const std::string& baseUrl);
    std::string avatarUrl(const std::string& stored, const std::string& baseUrl) const;
    // Whether an account may show `url` to others as its avatar: a content picture or an upload
    // of this server (whose name goes to `upload`), or any picture on a host the content names.
    enum class Picture { Refused, Content, Upload, Elsewhere };
    Picture acceptableAvatar(const std::string& url, std::string* upload);
    // Gives the caller's account the avatar `url`, keeping the uploads it still uses.
    void changeAvatar(Call& call, const std::string& url, Picture picture, const std::string& upload);
    nlohmann::json clientAttachments(const nlohmann::json& stored, const std::string& baseUrl) const;
    void grantAttachments(int64_t accountId, const nlohmann::json& stored);
    struct StoredMail {
        int64_t type, id;
        nlohmann::json attachments;  // server form
        bool claimed;
    };
    // The mail named by "mail_type" and "mail_id" as the caller sees it; a refusal otherwise.
    std::optional<StoredMail> findMail(Call& call);
    void markMail(int64_t accountId, const StoredMail& mail, bool claimed);
    std::string today() const;
    // At start: scores kept as updateScore keeps them, one row per account, game mode and day
    // (data from before that is brought there in place, with the same rankings).
    void keepDayBestScores();
    // Uploads of one account (or of all, for 0) that nothing refers to and older than a grant:
    // their rows deleted in the running transaction, their names returned for their files to
    // be removed once it commits. An upload is referred to only by the accounts' avatar_upload
    // and album_upload (no other stored thing names one).
    std::vector<std::string> deleteUnusedUploads(int64_t accountId);
    void removeUploadFiles(const std::vector<std::string>& names) const;
    // At start, on the constructor's connection: files in the stored files' folder named as
    // uploads that no row names.
    void removeStrayUploadFiles() const;

    Reply configConfig(Call& call);
    Reply configUploadToken(Call& call);
    Reply configShareQrCode(Call& call);
    Reply visitorLogin(Call& call);
    Reply qqLogin(Call& call);
    Reply wechatLogin(Call& call);
    Reply platformLogin(Call& call, const std::string& platform, const std::string& idKey, int64_t loginType);
    Reply bind(Call& call);
    Reply logout(Call& call);
    Reply updateUserInfo(Call& call);
    Reply getUserInfo(Call& call);
    Reply buySkin(Call& call);
    Reply getUserSkin(Call& call);
    Reply updateScore(Call& call);
    Reply topList(Call& call);
    Reply bestToday(Call& call);
    Reply shareInfo(Call& call);
    Reply latestActivity(Call& call);
    Reply activityCoin(Call& call);
    Reply mailList(Call& call);
    Reply markRead(Call& call);
    Reply mailReward(Call& call);

    const std::map<std::string, Endpoint>& endpoints() const;

    std::filesystem::path m_dataDir;
    Content m_content;
    std::function<int64_t()> m_nowMillis;
    std::filesystem::path m_file;
    mutable std::mutex m_poolMutex;
    mutable std::vector<std::unique_ptr<Database>> m_idle;  // open connections not in use
    // Idle connections kept beside the pool, one per slot, a thread using the slot its id picks:
    // a thread mostly gets back the connection it used last without taking m_poolMutex.
    struct alignas(64) KeptSlot {
        std::atomic<Database*> db{nullptr};
        KeptSlot() = default;
        KeptSlot(const KeptSlot&) = delete;
        KeptSlot& operator=(const KeptSlot&) = delete;
        ~KeptSlot() { delete db.load(); }
    };
    mutable std::array<KeptSlot, 64> m_keptSlots;
    // Held across each writing transaction: writers queue here instead of in SQLite's busy wait.
    mutable std::mutex m_writeMutex;
    mutable std::mutex m_addressMutex;
    std::vector<std::string> m_ownAuthorities;  // "host:port" of this server, lower-cased, under m_addressMutex
    std::atomic<bool> m_diskFull{false};        // said so, and no write has succeeded since
    std::atomic<uint64_t> m_uploadQuota{24 * 1024 * 1024};
    std::atomic<int64_t> m_lastUploadSweep{0};  // in m_nowMillis() time
    QrCodes m_qrCodes;
};

}  // namespace gameserver
