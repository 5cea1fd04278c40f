/*
 * Opens the server's SQLite file, builds or upgrades its schema, and dispatches each endpoint call
 * on a connection and transaction of its own. The constructor runs in a fixed order: directories,
 * the first connection in WAL mode, schema and seed, in-place upgrades, indexes, then start-up
 * cleanup of tokens, uploads and files. After that, handle() looks a path up in the endpoint
 * table, authenticates when the entry asks, runs the handler and commits only a 200 reply. Every
 * database access goes through db(), the connection lent to the running thread, so it is made only
 * while a Connection is held.
 */
#include "tools/gameserver/GameStore.h"

#include <ctime>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "tools/gameserver/StoreInternals.h"

namespace gameserver {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::jsonutil::integerAt;

namespace {

constexpr int64_t kSchemaVersion = 1;

// Run only on a fresh file, so it already holds the later columns (activity_claims.day,
// accounts.avatar_upload and album_upload); the upgrade checks in the constructor then find them
// and do nothing.
const char* const kSchema = R"sql(
CREATE TABLE accounts(
  id INTEGER PRIMARY KEY, uid TEXT UNIQUE, login_type INTEGER NOT NULL, nickname TEXT NOT NULL,
  avatar TEXT NOT NULL DEFAULT '', age INTEGER NOT NULL DEFAULT 0, gender INTEGER NOT NULL DEFAULT 0,
  coin INTEGER NOT NULL DEFAULT 0, diamond INTEGER NOT NULL DEFAULT 0, push_id TEXT NOT NULL DEFAULT '',
  sid TEXT NOT NULL DEFAULT '', name_changed_at INTEGER NOT NULL DEFAULT 0, share_code TEXT UNIQUE,
  created_at INTEGER NOT NULL, avatar_upload TEXT NOT NULL DEFAULT '', album_upload TEXT NOT NULL DEFAULT '');
CREATE TABLE account_skins(account_id INTEGER NOT NULL, skin_id INTEGER NOT NULL, PRIMARY KEY(account_id, skin_id));
CREATE TABLE platform_accounts(platform TEXT NOT NULL, platform_uid TEXT NOT NULL, account_id INTEGER NOT NULL,
  PRIMARY KEY(platform, platform_uid));
CREATE TABLE pending_binds(account_id INTEGER PRIMARY KEY, platform TEXT NOT NULL, platform_uid TEXT NOT NULL,
  login_type INTEGER NOT NULL);
CREATE TABLE scores(id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, game_mode INTEGER NOT NULL,
  length INTEGER NOT NULL, kill INTEGER NOT NULL, day TEXT NOT NULL, at INTEGER NOT NULL);
CREATE INDEX scores_by_mode ON scores(game_mode, account_id);
CREATE INDEX scores_by_day ON scores(day, game_mode, length);
CREATE TABLE public_mails(id INTEGER PRIMARY KEY, title TEXT NOT NULL, content TEXT NOT NULL,
  add_time INTEGER NOT NULL, attachment TEXT NOT NULL, attachment_count INTEGER NOT NULL);
CREATE TABLE public_mail_state(account_id INTEGER NOT NULL, mail_id INTEGER NOT NULL,
  have_read INTEGER NOT NULL DEFAULT 0, claimed INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(account_id, mail_id));
CREATE TABLE user_mails(id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL, mail_type INTEGER NOT NULL,
  title TEXT NOT NULL, content TEXT NOT NULL, add_time INTEGER NOT NULL, attachment TEXT NOT NULL,
  attachment_count INTEGER NOT NULL, have_read INTEGER NOT NULL DEFAULT 0, claimed INTEGER NOT NULL DEFAULT 0);
CREATE INDEX user_mails_by_account ON user_mails(account_id);
CREATE TABLE activities(id INTEGER PRIMARY KEY, title TEXT NOT NULL, type INTEGER NOT NULL, image TEXT NOT NULL,
  btn_text TEXT NOT NULL, coin INTEGER NOT NULL);
CREATE TABLE activity_claims(account_id INTEGER NOT NULL, activity_id INTEGER NOT NULL,
  day TEXT NOT NULL DEFAULT '', PRIMARY KEY(account_id, activity_id));
CREATE TABLE share_rewards(account_id INTEGER NOT NULL, day TEXT NOT NULL, coin INTEGER NOT NULL);
CREATE TABLE upload_tokens(token TEXT PRIMARY KEY, account_id INTEGER NOT NULL, bucket TEXT NOT NULL,
  expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE uploads(name TEXT PRIMARY KEY, account_id INTEGER NOT NULL, size INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
)sql";

// What a database made before uploads were kept by what refers to them lacks; each step runs
// only where it is missing (indexes are made as they are missing, in both cases).
const char* const kUploadReferences = R"sql(
ALTER TABLE accounts ADD COLUMN avatar_upload TEXT NOT NULL DEFAULT '';
ALTER TABLE accounts ADD COLUMN album_upload TEXT NOT NULL DEFAULT '';
UPDATE accounts SET avatar_upload = substr(avatar, instr(avatar, '/files/') + 7)
  WHERE instr(avatar, '/files/') > 0 AND substr(avatar, instr(avatar, '/files/') + 7) IN (SELECT name FROM uploads);
)sql";
// Run on every start, after any upgrade, because two of these indexes need the avatar_upload and
// album_upload columns; IF NOT EXISTS makes a repeat a no-op.
const char* const kUploadIndexes = R"sql(
CREATE INDEX IF NOT EXISTS accounts_by_avatar_upload ON accounts(avatar_upload);
CREATE INDEX IF NOT EXISTS accounts_by_album_upload ON accounts(album_upload);
CREATE INDEX IF NOT EXISTS upload_tokens_by_account ON upload_tokens(account_id, expires_at);
CREATE INDEX IF NOT EXISTS upload_tokens_by_expiry ON upload_tokens(expires_at);
CREATE INDEX IF NOT EXISTS uploads_by_account ON uploads(account_id);
CREATE INDEX IF NOT EXISTS uploads_by_age ON uploads(created_at);
)sql";

}  // namespace

GameStore::GameStore(const fs::path& dataDir, Content content, std::function<int64_t()> nowMillis)
    : m_dataDir(dataDir), m_content(std::move(content)), m_nowMillis(std::move(nowMillis)) {
    // The files folder holds the stored uploads; both must exist before anything is opened or
    // swept.
    if (!platform::Directories::ensure(m_dataDir) || !platform::Directories::ensure(m_dataDir / "files"))
        throw DatabaseError("cannot create " + m_dataDir.string());
    // An upload is written to a temporary file first; a process killed meanwhile leaves it.
    platform::removeLeftoverTemporaries(m_dataDir / "files");
    m_file = m_dataDir / "gameserver.sqlite3";
    // This first connection sets the journal mode, which SQLite keeps in the file for every later
    // connection.
    auto first = open();
    // The journal mode is kept in the file; every connection sets the rest itself.
    first->exec("PRAGMA journal_mode=WAL;");
    // Handed to the idle pool; from here on the constructor reaches the database only through db()
    // under the Connection below.
    m_idle.push_back(std::move(first));
    // Borrowed as a writer, since the start-up steps create, alter and delete.
    Connection c(*this, true);
    // SQLite reports 0 for a file never given a version. Schema and seed commit together, so a
    // failure in either leaves 0 and the next start tries again.
    if (db().queryInteger("PRAGMA user_version").value_or(0) == 0) {
        Transaction t(db());
        createSchema();
        seed();
        t.commit();
    }
    // Data made before activities could be claimed daily: its claims count for no day.
    if (!db().queryInteger("SELECT 1 FROM pragma_table_info('activity_claims') WHERE name = 'day'"))
        db().exec("ALTER TABLE activity_claims ADD COLUMN day TEXT NOT NULL DEFAULT ''");
    // The two ALTERs and the backfill share one transaction. Backfill example: avatar "x/files/k1"
    // gives instr 2, and substr from 2 + 7 = 9 yields "k1", kept only if uploads has a row named
    // "k1"; album_upload stays ''.
    if (!db().queryInteger("SELECT 1 FROM pragma_table_info('accounts') WHERE name = 'avatar_upload'")) {
        Transaction t(db());
        db().exec(kUploadReferences);
        t.commit();
    }
    // Placed after the upgrade, since two of its indexes name columns the upgrade adds.
    db().exec(kUploadIndexes);
    keepDayBestScores();
    // Tokens spent or expired before this start, uploads no one refers to any more, and files
    // no upload names.
    {
        Transaction t(db());
        // Deletes every token already spent, and every token whose expiry is earlier than this
        // start's time.
        db().run("DELETE FROM upload_tokens WHERE used != 0 OR expires_at < ?", m_nowMillis());
        // Passing 0 sweeps every account's uploads rather than one account's.
        std::vector<std::string> unused = deleteUnusedUploads(0);
        t.commit();
        // Only after the commit: if the transaction failed, no file is gone while a row still
        // names it.
        removeUploadFiles(unused);
    }
    // Runs last, once the rows deleted above are committed, so their files also count as stray.
    removeStrayUploadFiles();
}

// Each connection is made here, both for the first one and for any other the pool adds.
std::unique_ptr<Database> GameStore::open() const {
    // The server's threads are the file's only users: a second server on the same data is refused.
    auto connection = std::make_unique<Database>(m_file, Database::Sharing::ThisProcess);
    // WAL with synchronous=NORMAL: a commit is in the log file before it is acknowledged, so it
    // survives the process being killed.
    connection->exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    return connection;
}

Database& GameStore::db() const {
    // Dereferences the thread's lent connection; calling this outside a Connection's scope has no
    // connection to use.
    return *t_storeConnection;
}

GameStore::~GameStore() = default;

void GameStore::createSchema() {
    db().exec(kSchema);
    // The version is set in the same transaction as the tables, so a half-built schema is never
    // marked as done.
    db().exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
}

// Fills a fresh database from the content, all rows stamped with one instant so that every seeded
// row shares one time.
void GameStore::seed() {
    const int64_t now = m_nowMillis();
    for (const auto& player : m_content.players()) {
        db().run("INSERT INTO accounts(login_type, nickname, avatar, created_at) VALUES(0, ?, ?, ?)", player.nickname,
                 "res:" + player.avatarImage, now);
        int64_t id = db().lastInsertId();
        // The uid comes from the row id, so it is set after the insert: id 1 gives "100001". The
        // "res:" avatar prefix marks a content picture.
        db().run("UPDATE accounts SET uid = ? WHERE id = ?", std::to_string(100000 + id), id);
        for (const auto& s : player.scores)
            db().run("INSERT INTO scores(account_id, game_mode, length, kill, day, at) VALUES(?, ?, ?, ?, 'seed', ?)",
                     id, s.gameMode, s.length, s.kill, now);
    }
    for (const auto& mail : m_content.publicMails()) {
        db().run(
            "INSERT INTO public_mails(title, content, add_time, attachment, attachment_count) VALUES(?, ?, ?, ?, ?)",
            mail.title, mail.content, now - mail.daysAgo * 86400000, platform::jsonutil::dump(mail.attachments),
            static_cast<int64_t>(mail.attachments.size()));
    }
    if (const auto& a = m_content.activity()) {
        db().run("INSERT INTO activities(title, type, image, btn_text, coin) VALUES(?, ?, ?, ?, ?)", a->title, a->type,
                 "res:" + a->image, a->buttonText, a->coin);
    }
}

// The table is a function-local static, built once on first use and shared read-only by every
// thread after that.
const std::map<std::string, GameStore::Endpoint>& GameStore::endpoints() const {
    // Every endpoint but the five that need no account checks "uid" and "sid" first. The last
    // column tells the endpoints that write from those that only read.
    static const std::map<std::string, Endpoint> table = {
        {"config/config_v3_ios", {&GameStore::configConfig, false, false}},
        {"config/get_upload_token", {&GameStore::configUploadToken, true, true}},
        {"config/get_share_qr_code_url", {&GameStore::configShareQrCode, false, false}},
        {"login_api/visitor_login", {&GameStore::visitorLogin, false, true}},
        {"login_api/qq_login", {&GameStore::qqLogin, true, true}},
        {"login_api/wechat_login", {&GameStore::wechatLogin, true, true}},
        {"login_api/bind", {&GameStore::bind, true, true}},
        {"login_api/logout", {&GameStore::logout, true, true}},
        {"user_api/update_user_info", {&GameStore::updateUserInfo, true, true}},
        {"user_api/get_user_info", {&GameStore::getUserInfo, true, false}},
        {"skin_api/buy_skin", {&GameStore::buySkin, true, true}},
        {"skin_api/get_user_skin", {&GameStore::getUserSkin, true, false}},
        {"top_list_v2/update_score", {&GameStore::updateScore, true, true}},
        {"top_list_v2/get_top_list", {&GameStore::topList, false, false}},
        {"top_list_v2/get_best_today", {&GameStore::bestToday, false, false}},
        {"share_api/get_share_info", {&GameStore::shareInfo, true, false}},
        {"activity_api/get_latest_activity", {&GameStore::latestActivity, true, false}},
        {"activity_api/get_coin", {&GameStore::activityCoin, true, true}},
        {"inbox_api/get_mail_list", {&GameStore::mailList, true, false}},
        {"inbox_api/mark_read", {&GameStore::markRead, true, true}},
        {"inbox_api/get_reward", {&GameStore::mailReward, true, true}},
    };
    return table;
}

bool GameStore::hasEndpoint(const std::string& path) const {
    return endpoints().count(path) > 0;
}

Reply GameStore::handle(const std::string& path, const Params& params, const std::string& baseUrl) {
    auto it = endpoints().find(path);
    // An unknown path is refused before any connection or transaction is taken.
    if (it == endpoints().end()) return Reply::refuse(404, "接口不存在");
    const bool writes = it->second.writes;
    // The Call starts with this request's params and base URL; the handler fills the rest, notably
    // unusedUploads.
    Call call{params, baseUrl, {}, {}, {}};
    try {
        // A writing endpoint's connection is held as a writer, so writers run one at a time;
        // readers run on their own snapshots.
        Connection c(*this, writes);
        // A refusal leaves no trace: only a successful call commits what it wrote.
        Transaction t(db(), writes ? Transaction::Kind::Write : Transaction::Kind::Read);
        if (it->second.signedIn) {
            Reply refusal;
            auto account = authenticate(call, refusal);
            // Returns before the commit, so nothing this call did is kept.
            if (!account) return refusal;
            call.account = std::move(*account);
        }
        Reply reply = (this->*(it->second.handler))(call);
        if (reply.code == 200) {
            t.commit();
            // Resets the flag so that noteDiskFull logs again the next time the disk fills.
            if (writes) m_diskFull = false;
            // After the commit, for the same reason as at start: a row that was rolled back never
            // loses its file.
            removeUploadFiles(call.unusedUploads);
        }
        return reply;
    } catch (const DatabaseError& e) {
        if (e.code == DatabaseError::kFull)
            noteDiskFull(path);
        else
            platform::Log::error("gameserver: " + path + ": " + e.what());
        return Reply::refuse(503, "服务器繁忙，请稍后再试");
    }
}

Reply GameStore::configConfig(Call& call) {
    return Reply::ok(m_content.configData(call.baseUrl));
}

std::string GameStore::today() const {
    // Local calendar date of m_nowMillis, as YYYY-MM-DD; the buffer's 16 bytes hold those 10
    // characters and the terminator.
    std::time_t t = static_cast<std::time_t>(m_nowMillis() / 1000);
    std::tm local{};
    // localtime_r writes into this call's own struct, so threads calling today() at once do not
    // share one buffer.
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

void GameStore::noteDiskFull(const std::string& what) {
    // exchange returns the old value: only the first caller after a reset sees false and logs; the
    // others return here.
    if (m_diskFull.exchange(true)) return;
    platform::Log::error("gameserver: the disk of " + m_dataDir.string() + " is full: " + what +
                         " failed (said once until a write succeeds again)");
}

}  // namespace gameserver
