#include "tools/gameserver/GameStore.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/Directories.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "services/util/StringUtils.h"
#include "tools/gameserver/NetAddress.h"
#include "tools/gameserver/QrImage.h"
#include "tools/gameserver/RequestSigning.h"

namespace gameserver {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::jsonutil::integerAt;

namespace {

constexpr int64_t kSchemaVersion = 1;
constexpr int64_t kNicknameCooldownSeconds = 2592000;  // 30 days
constexpr int64_t kUploadGrantMillis = 3600 * 1000;
constexpr int64_t kTopListSize = 20;
constexpr int64_t kUserMailType = 2;
constexpr size_t kMaxNicknameUnits = 20;
constexpr size_t kMaxUrlLength = 1024;
constexpr const char* kUploadBucket = "tarnel";

const char* const kSchema = R"sql(
CREATE TABLE accounts(
  id INTEGER PRIMARY KEY, uid TEXT UNIQUE, login_type INTEGER NOT NULL, nickname TEXT NOT NULL,
  avatar TEXT NOT NULL DEFAULT '', age INTEGER NOT NULL DEFAULT 0, gender INTEGER NOT NULL DEFAULT 0,
  coin INTEGER NOT NULL DEFAULT 0, diamond INTEGER NOT NULL DEFAULT 0, push_id TEXT NOT NULL DEFAULT '',
  sid TEXT NOT NULL DEFAULT '', name_changed_at INTEGER NOT NULL DEFAULT 0, share_code TEXT UNIQUE,
  created_at INTEGER NOT NULL);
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

// 32 lower-case hex digits from the system's random source.
std::string randomHex() {
    std::string id = platform::crypto::uniqueId();
    std::string out;
    for (char c : id)
        if (c != '-') out += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return out;
}

uint64_t randomNumber() {
    uint64_t v = 0;
    std::string hex = randomHex();
    std::from_chars(hex.data(), hex.data() + 16, v, 16);
    return v;
}

std::string randomShareCode() {
    static const char* letters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    uint64_t v = randomNumber();
    std::string code;
    for (int i = 0; i < 8; ++i, v >>= 5) code += letters[v & 31];
    return code;
}

template <typename T>
std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The addresses of this machine's interfaces, as they stand in a URL's host.
std::vector<std::string> interfaceHosts() {
    std::vector<std::string> hosts;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return hosts;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || (i->ifa_addr->sa_family != AF_INET && i->ifa_addr->sa_family != AF_INET6)) continue;
        // A link-local address needs its interface in the URL: no client names it so.
        if (i->ifa_addr->sa_family == AF_INET6 &&
            IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr))
            continue;
        hosts.push_back(numericAddress(i->ifa_addr));
    }
    ::freeifaddrs(list);
    return hosts;
}

json parseAttachments(const std::string& text) {
    auto parsed = platform::jsonutil::parse(text);
    return parsed && parsed->is_array() ? *parsed : json::array();
}

}  // namespace

struct GameStore::Account {
    int64_t id = 0;
    std::string uid;
    int64_t loginType = 0;
    std::string nickname, avatar;
    int64_t age = 0, gender = 0, coin = 0, diamond = 0;
    std::string pushId, sid;
    int64_t nameChangedAt = 0;
    std::string shareCode;
};

// One endpoint call: its parameters and the readers that refuse a missing or malformed one.
struct GameStore::Call {
    const Params& params;
    std::string baseUrl;
    Reply refusal;
    Account account;  // the caller, for endpoints that need one

    const std::string* find(const char* key) const {
        auto it = params.find(key);
        return it == params.end() ? nullptr : &it->second;
    }
    std::optional<std::string> text(const char* key) {
        const std::string* v = find(key);
        if (v && !v->empty()) return *v;
        refusal = Reply::refuse(400, std::string("缺少参数：") + key);
        return std::nullopt;
    }
    std::optional<int64_t> integer(const char* key, int64_t min = std::numeric_limits<int64_t>::min(),
                                   int64_t max = std::numeric_limits<int64_t>::max()) {
        const std::string* v = find(key);
        if (!v) {
            refusal = Reply::refuse(400, std::string("缺少参数：") + key);
            return std::nullopt;
        }
        auto n = parseNumber<int64_t>(*v);
        if (!n || *n < min || *n > max) {
            refusal = Reply::refuse(400, std::string("参数错误：") + key);
            return std::nullopt;
        }
        return n;
    }
    std::optional<uint64_t> unsignedInteger(const char* key) {
        const std::string* v = find(key);
        if (!v) {
            refusal = Reply::refuse(400, std::string("缺少参数：") + key);
            return std::nullopt;
        }
        auto n = parseNumber<uint64_t>(*v);
        if (!n) refusal = Reply::refuse(400, std::string("参数错误：") + key);
        return n;
    }
};

namespace {
// The connection of the store call running on this thread; calls do not nest.
thread_local Database* t_connection = nullptr;
}  // namespace

// Lends an idle connection (opening one when none is idle) to the calling thread for its scope,
// taking the write lock first when asked to.
class GameStore::Connection {
public:
    Connection(const GameStore& store, bool writes) : m_store(store), m_slot(slotOfThisThread(store)) {
        if (writes) m_writing = std::unique_lock(store.m_writeMutex);
        m_db.reset(m_slot.exchange(nullptr, std::memory_order_acquire));
        if (!m_db) {
            std::lock_guard lock(store.m_poolMutex);
            if (!store.m_idle.empty()) {
                m_db = std::move(store.m_idle.back());
                store.m_idle.pop_back();
            }
        }
        if (!m_db) m_db = store.open();
        t_connection = m_db.get();
    }
    ~Connection() {
        t_connection = nullptr;
        Database* empty = nullptr;
        if (m_slot.compare_exchange_strong(empty, m_db.get(), std::memory_order_release)) {
            (void)m_db.release();  // the slot holds it now
            return;
        }
        std::lock_guard lock(m_store.m_poolMutex);
        m_store.m_idle.push_back(std::move(m_db));
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    static std::atomic<Database*>& slotOfThisThread(const GameStore& store) {
        thread_local const size_t index = std::hash<std::thread::id>{}(std::this_thread::get_id());
        return store.m_keptSlots[index % store.m_keptSlots.size()].db;
    }

    const GameStore& m_store;
    std::atomic<Database*>& m_slot;
    std::unique_lock<std::mutex> m_writing;
    std::unique_ptr<Database> m_db;
};

GameStore::GameStore(const fs::path& dataDir, Content content, std::function<int64_t()> nowMillis)
    : m_dataDir(dataDir), m_content(std::move(content)), m_nowMillis(std::move(nowMillis)) {
    if (!platform::Directories::ensure(m_dataDir) || !platform::Directories::ensure(m_dataDir / "files"))
        throw DatabaseError("cannot create " + m_dataDir.string());
    // An upload is written to a temporary file first; a process killed meanwhile leaves it.
    platform::removeLeftoverTemporaries(m_dataDir / "files");
    m_file = m_dataDir / "gameserver.sqlite3";
    auto first = open();
    // The journal mode is kept in the file; every connection sets the rest itself.
    first->exec("PRAGMA journal_mode=WAL;");
    m_idle.push_back(std::move(first));
    Connection c(*this, true);
    if (db().queryInteger("PRAGMA user_version").value_or(0) == 0) {
        Transaction t(db());
        createSchema();
        seed();
        t.commit();
    }
    // Data made before activities could be claimed daily: its claims count for no day.
    if (!db().queryInteger("SELECT 1 FROM pragma_table_info('activity_claims') WHERE name = 'day'"))
        db().exec("ALTER TABLE activity_claims ADD COLUMN day TEXT NOT NULL DEFAULT ''");
}

std::unique_ptr<Database> GameStore::open() const {
    // The server's threads are the file's only users: a second server on the same data is refused.
    auto connection = std::make_unique<Database>(m_file, Database::Sharing::ThisProcess);
    // WAL with synchronous=NORMAL: a commit is in the log file before it is acknowledged, so it
    // survives the process being killed.
    connection->exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    return connection;
}

Database& GameStore::db() const {
    return *t_connection;
}

GameStore::~GameStore() = default;

void GameStore::createSchema() {
    db().exec(kSchema);
    db().exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
}

void GameStore::seed() {
    const int64_t now = m_nowMillis();
    for (const auto& player : m_content.players()) {
        db().run("INSERT INTO accounts(login_type, nickname, avatar, created_at) VALUES(0, ?, ?, ?)", player.nickname,
                 "res:" + player.avatarImage, now);
        int64_t id = db().lastInsertId();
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
    if (it == endpoints().end()) return Reply::refuse(404, "接口不存在");
    const bool writes = it->second.writes;
    Call call{params, baseUrl, {}, {}};
    try {
        Connection c(*this, writes);
        // A refusal leaves no trace: only a successful call commits what it wrote.
        Transaction t(db(), writes ? Transaction::Kind::Write : Transaction::Kind::Read);
        if (it->second.signedIn) {
            Reply refusal;
            auto account = authenticate(call, refusal);
            if (!account) return refusal;
            call.account = std::move(*account);
        }
        Reply reply = (this->*(it->second.handler))(call);
        if (reply.code == 200) {
            t.commit();
            if (writes) m_diskFull = false;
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

// ---- accounts ----

namespace {
// The columns of an Account, in the order readAccount() takes them.
const std::string kSelectAccount =
    "SELECT id, uid, login_type, nickname, avatar, age, gender, coin, diamond, push_id, sid, name_changed_at, "
    "COALESCE(share_code, '') FROM accounts ";
}  // namespace

std::optional<GameStore::Account> GameStore::readAccount(Statement& s) {
    if (!s.step()) return std::nullopt;
    return Account{s.integer(0), s.text(1),    s.integer(2), s.text(3),  s.text(4),     s.integer(5), s.integer(6),
                   s.integer(7), s.integer(8), s.text(9),    s.text(10), s.integer(11), s.text(12)};
}

std::optional<GameStore::Account> GameStore::accountById(int64_t id) {
    static const std::string sql = kSelectAccount + "WHERE id = ?";
    Statement s = db().prepare(sql);
    s.bindAll(id);
    return readAccount(s);
}

std::optional<GameStore::Account> GameStore::accountByUid(const std::string& uid) {
    static const std::string sql = kSelectAccount + "WHERE uid = ?";
    Statement s = db().prepare(sql);
    s.bindAll(uid);
    return readAccount(s);
}

std::optional<GameStore::Account> GameStore::authenticate(Call& call, Reply& refusal) {
    auto uid = call.text("uid");
    auto sid = uid ? call.text("sid") : std::nullopt;
    if (!uid || !sid) {
        refusal = call.refusal;
        return std::nullopt;
    }
    auto account = accountByUid(*uid);
    // An unknown account answers like a stale session, so a client whose account this server
    // never had (or has forgotten) falls back to a new visitor instead of failing for good.
    if (!account || account->sid.empty()) {
        refusal = Reply::refuse(401, "登录已失效，请重新登录");
        return std::nullopt;
    }
    if (!platform::crypto::constantTimeEquals(account->sid, *sid)) {
        refusal = Reply::refuse(401, "您的帐号已在其他设备上登录");
        return std::nullopt;
    }
    return account;
}

std::string GameStore::newSession(int64_t accountId) {
    std::string sid = randomHex();
    db().run("UPDATE accounts SET sid = ? WHERE id = ?", sid, accountId);
    return sid;
}

int64_t GameStore::createAccount(int64_t loginType) {
    const int64_t now = m_nowMillis();
    const auto& skins = m_content.newAccountSkins();
    const SkinContent* first = m_content.skin(skins.empty() ? m_content.skins().front().skinId : skins.front());
    std::string shareCode;
    do {
        shareCode = randomShareCode();
    } while (db().queryInteger("SELECT 1 FROM accounts WHERE share_code = ?", shareCode));
    db().run(
        "INSERT INTO accounts(login_type, nickname, avatar, coin, share_code, created_at) VALUES(?, ?, ?, ?, ?, ?)",
        loginType, m_content.nickname(randomNumber()), "res:" + first->avatarImage, m_content.newAccountCoins(),
        shareCode, now);
    int64_t id = db().lastInsertId();
    db().run("UPDATE accounts SET uid = ? WHERE id = ?", std::to_string(100000 + id), id);
    for (int64_t skinId : skins) db().run("INSERT OR IGNORE INTO account_skins VALUES(?, ?)", id, skinId);
    const SeededMail& welcome = m_content.welcomeMail();
    if (!welcome.title.empty()) {
        db().run(
            "INSERT INTO user_mails(account_id, mail_type, title, content, add_time, attachment, attachment_count) "
            "VALUES(?, ?, ?, ?, ?, ?, ?)",
            id, kUserMailType, welcome.title, welcome.content, now, platform::jsonutil::dump(welcome.attachments),
            static_cast<int64_t>(welcome.attachments.size()));
    }
    return id;
}

void GameStore::setServerAddress(const std::string& host, int port) {
    std::vector<std::string> hosts = {lowerAscii(host)};
    const bool wildcard = host == "0.0.0.0" || host == "::" || host.empty();
    if (wildcard || host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0)
        hosts.insert(hosts.end(), {"127.0.0.1", "localhost", "::1"});
    if (wildcard) {
        // Clients elsewhere reach it, and are handed its URLs, under these.
        for (auto& h : interfaceHosts()) hosts.push_back(lowerAscii(h));
        char name[256] = "";
        if (::gethostname(name, sizeof name - 1) == 0 && validAuthority(name)) hosts.push_back(lowerAscii(name));
    }
    std::vector<std::string> authorities;
    for (const auto& h : hosts) {
        if (h == "0.0.0.0" || h == "::") continue;
        authorities.push_back((h.find(':') == std::string::npos ? h : "[" + h + "]") + ":" + std::to_string(port));
    }
    std::lock_guard lock(m_addressMutex);
    m_ownAuthorities = std::move(authorities);
}

bool GameStore::acceptableAvatar(const std::string& url) {
    // Printable ASCII without spaces or backslashes: nothing two URL readers could take apart
    // differently.
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f || c == '\\') return false;
    const std::string lowered = lowerAscii(url);
    size_t authorityAt = 0;
    if (lowered.rfind("http://", 0) == 0)
        authorityAt = 7;
    else if (lowered.rfind("https://", 0) == 0)
        authorityAt = 8;
    else
        return false;
    const size_t pathAt = std::min(url.find_first_of("/?#", authorityAt), url.size());
    const std::string authority = lowered.substr(authorityAt, pathAt - authorityAt);
    // User information would let "http://named.host@elsewhere/" pass for the named host.
    if (authority.empty() || authority.find('@') != std::string::npos) return false;
    const auto& named = m_content.avatarHosts();
    if (std::find(named.begin(), named.end(), authority) != named.end()) return true;
    {
        std::lock_guard lock(m_addressMutex);
        if (std::find(m_ownAuthorities.begin(), m_ownAuthorities.end(), authority) == m_ownAuthorities.end())
            return false;
    }
    // On this server: a content picture or an upload, exactly as the server names them.
    const std::string path = url.substr(pathAt);
    if (path.rfind("/res/", 0) == 0) return m_content.image(path.substr(5)) != nullptr;
    if (path.rfind("/files/", 0) == 0)
        return db().queryInteger("SELECT 1 FROM uploads WHERE name = ?", path.substr(7)).has_value();
    return false;
}

std::string GameStore::avatarUrl(const std::string& stored, const std::string& baseUrl) const {
    if (stored.rfind("res:", 0) == 0) return Content::imageUrl(baseUrl, stored.substr(4));
    return stored;
}

json GameStore::payload(const Account& a, const std::string& baseUrl) {
    json skins = json::array();
    Statement s = db().prepare("SELECT skin_id FROM account_skins WHERE account_id = ? ORDER BY skin_id");
    s.bindAll(a.id);
    while (s.step()) skins.push_back(s.integer(0));
    // Member by member: a braced list would build each member as a pair first and copy it in,
    // several allocations apiece on the path of most signed requests.
    json userInfo = json::object();
    userInfo["uid"] = a.uid;
    userInfo["avatar"] = avatarUrl(a.avatar, baseUrl);
    userInfo["coin"] = a.coin;
    userInfo["gender"] = a.gender;
    userInfo["nickname"] = a.nickname;
    userInfo["age"] = a.age;
    userInfo["push_id"] = a.pushId;
    json out = json::object();
    out["login_type"] = a.loginType;
    out["sid"] = a.sid;
    out["skin"] = std::move(skins);
    out["user_info"] = std::move(userInfo);
    return out;
}

// ---- config ----

Reply GameStore::configConfig(Call& call) {
    return Reply::ok(m_content.configData(call.baseUrl));
}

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

bool GameStore::validAuthority(const std::string& host) {
    if (host.empty() || host.size() > 255) return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == ':' ||
              c == '-' || c == '[' || c == ']'))
            return false;
    return true;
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

// ---- login ----

Reply GameStore::visitorLogin(Call& call) {
    int64_t id = createAccount(1);
    newSession(id);
    return Reply::ok(payload(*accountById(id), call.baseUrl));
}

Reply GameStore::qqLogin(Call& call) {
    return platformLogin(call, "qq", "qq_uid", 2);
}

Reply GameStore::wechatLogin(Call& call) {
    return platformLogin(call, "wechat", "openid", 3);
}

Reply GameStore::platformLogin(Call& call, const std::string& platform, const std::string& idKey, int64_t loginType) {
    auto& caller = call.account;
    auto platformUid = call.text(idKey.c_str());
    if (!platformUid) return call.refusal;
    // There is no sign-in service to check the token against: it only has to be present.
    if (!call.text("access_token")) return call.refusal;
    auto known = db().queryInteger("SELECT account_id FROM platform_accounts WHERE platform = ? AND platform_uid = ?",
                                   platform, *platformUid);
    if (known) {
        db().run("DELETE FROM pending_binds WHERE account_id = ?", caller.id);
        newSession(*known);
        return Reply::ok(payload(*accountById(*known), call.baseUrl));
    }
    // Unknown platform account: remember it for the bind that follows.
    db().run("INSERT OR REPLACE INTO pending_binds VALUES(?, ?, ?, ?)", caller.id, platform, *platformUid, loginType);
    return Reply::ok({{"user_info", json::object()}});
}

Reply GameStore::bind(Call& call) {
    auto& caller = call.account;
    auto inherit = call.integer("inherit", 0, 1);
    if (!inherit) return call.refusal;
    Statement pending =
        db().prepare("SELECT platform, platform_uid, login_type FROM pending_binds WHERE account_id = ?");
    pending.bindAll(caller.id);
    if (!pending.step()) return Reply::refuse(400, "没有待绑定的第三方帐号，请重新登录");
    std::string platform = pending.text(0), platformUid = pending.text(1);
    int64_t loginType = pending.integer(2);
    db().run("DELETE FROM pending_binds WHERE account_id = ?", caller.id);

    int64_t target = 0;
    if (auto known =
            db().queryInteger("SELECT account_id FROM platform_accounts WHERE platform = ? AND platform_uid = ?",
                              platform, platformUid)) {
        target = *known;  // bound meanwhile from another device: just log in
    } else {
        if (*inherit == 1) {
            if (caller.loginType != 1) return Reply::refuse(400, "只有游客帐号可以继承数据");
            target = caller.id;
            db().run("UPDATE accounts SET login_type = ? WHERE id = ?", loginType, target);
        } else {
            target = createAccount(loginType);
        }
        db().run("INSERT INTO platform_accounts VALUES(?, ?, ?)", platform, platformUid, target);
        db().run("UPDATE accounts SET coin = coin + ? WHERE id = ?", m_content.bindRewardCoins(), target);
    }
    newSession(target);
    return Reply::ok(payload(*accountById(target), call.baseUrl));
}

Reply GameStore::logout(Call& call) {
    auto& caller = call.account;
    db().run("UPDATE accounts SET sid = '' WHERE id = ?", caller.id);
    int64_t id = createAccount(1);
    newSession(id);
    return Reply::ok(payload(*accountById(id), call.baseUrl));
}

// ---- user ----

Reply GameStore::updateUserInfo(Call& call) {
    auto& a = call.account;
    const int64_t nowSeconds = m_nowMillis() / 1000;
    if (const std::string* nickname = call.find("nickname"); nickname && *nickname != a.nickname) {
        auto units = StringUtils::utf16Length(*nickname);
        if (!units || *units == 0) return Reply::refuse(400, "昵称不能为空");
        if (*units > kMaxNicknameUnits) return Reply::refuse(400, "昵称不能超过20个字符");
        if (a.nameChangedAt > 0 && nowSeconds - a.nameChangedAt < kNicknameCooldownSeconds)
            return Reply::ok({{"state", "error"}, {"last_update_time", a.nameChangedAt}});
        a.nickname = *nickname;
        a.nameChangedAt = nowSeconds;
    }
    if (call.find("age")) {
        auto age = call.integer("age", 0, 200);
        if (!age) return call.refusal;
        a.age = *age;
    }
    if (call.find("gender")) {
        auto gender = call.integer("gender", 0, 2);
        if (!gender) return call.refusal;
        a.gender = *gender;
    }
    if (const std::string* url = call.find("headimgurl")) {
        if (url->size() > kMaxUrlLength || !acceptableAvatar(*url)) return Reply::refuse(400, "参数错误：headimgurl");
        a.avatar = *url;
    }
    if (const std::string* pushId = call.find("push_id")) {
        if (pushId->size() > 256 || !StringUtils::utf16Length(*pushId)) return Reply::refuse(400, "参数错误：push_id");
        a.pushId = *pushId;
    }
    db().run(
        "UPDATE accounts SET nickname = ?, name_changed_at = ?, age = ?, gender = ?, avatar = ?, push_id = ? "
        "WHERE id = ?",
        a.nickname, a.nameChangedAt, a.age, a.gender, a.avatar, a.pushId, a.id);
    return Reply::ok({{"state", "ok"}, {"last_update_time", a.nameChangedAt}});
}

Reply GameStore::getUserInfo(Call& call) {
    auto& a = call.account;
    return Reply::ok(payload(a, call.baseUrl));
}

// ---- skins ----

Reply GameStore::buySkin(Call& call) {
    auto& a = call.account;
    auto skinId = call.integer("skin_id");
    if (!skinId) return call.refusal;
    const SkinContent* skin = m_content.skin(*skinId);
    if (!skin || !skin->display) return Reply::refuse(404, "该皮肤不存在或已下架");
    if (db().queryInteger("SELECT 1 FROM account_skins WHERE account_id = ? AND skin_id = ?", a.id, *skinId))
        return Reply::refuse(409, "您已经拥有该皮肤");
    if (a.coin < skin->cost) return Reply::refuse(402, "金币不足");
    db().run("UPDATE accounts SET coin = coin - ? WHERE id = ?", skin->cost, a.id);
    db().run("INSERT INTO account_skins VALUES(?, ?)", a.id, *skinId);
    return Reply::ok({{"coin", a.coin - skin->cost}, {"skin_id", *skinId}});
}

Reply GameStore::getUserSkin(Call& call) {
    auto& a = call.account;
    return Reply::ok({{"skin", payload(a, call.baseUrl)["skin"]}});
}

// ---- rankings ----

std::string GameStore::today() const {
    std::time_t t = static_cast<std::time_t>(m_nowMillis() / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

Reply GameStore::updateScore(Call& call) {
    auto& a = call.account;
    // Scores the client's readers can hold exactly (doubles); a larger one would head the lists for good.
    constexpr int64_t kMaxScore = (int64_t{1} << 53) - 1;
    auto kill = call.integer("kill", 0, kMaxScore);
    auto length = kill ? call.integer("length", 0, kMaxScore) : std::nullopt;
    auto mode = length ? call.integer("game_mode", 1, 2) : std::nullopt;
    if (!mode) return call.refusal;
    db().run("INSERT INTO scores(account_id, game_mode, length, kill, day, at) VALUES(?, ?, ?, ?, ?, ?)", a.id, *mode,
             *length, *kill, today(), m_nowMillis());
    return Reply::ok(json::object());
}

Reply GameStore::topList(Call& call) {
    auto list = [&](int64_t mode, bool byKill) {
        // The column name is one of two fixed texts, never outside input.
        std::string sql = std::string("SELECT a.nickname, a.avatar, MAX(s.") + (byKill ? "kill" : "length") +
                          ") AS best FROM scores s JOIN accounts a ON a.id = s.account_id WHERE s.game_mode = ? "
                          "GROUP BY s.account_id ORDER BY best DESC, s.account_id LIMIT ?";
        Statement s = db().prepare(sql);
        s.bindAll(mode, kTopListSize);
        json rows = json::array();
        while (s.step())
            rows.push_back(
                {{"nickname", s.text(0)}, {"avatar", avatarUrl(s.text(1), call.baseUrl)}, {"score", s.integer(2)}});
        return rows;
    };
    return Reply::ok({
        {"challenge_length_top_list", list(2, false)},
        {"challenge_kill_top_list", list(2, true)},
        {"length_top_list", list(1, false)},
        {"kill_top_list", list(1, true)},
    });
}

Reply GameStore::bestToday(Call&) {
    json data = json::object();
    const std::string day = today();
    for (auto [mode, key] : {std::pair<int64_t, const char*>{2, "challenge_top_info"}, {1, "endless_top_info"}}) {
        Statement s = db().prepare(
            "SELECT a.nickname, s.length FROM scores s JOIN accounts a ON a.id = s.account_id "
            "WHERE s.day = ? AND s.game_mode = ? ORDER BY s.length DESC, s.at LIMIT 1");
        s.bindAll(day, mode);
        if (s.step()) data[key] = {{"nickname", s.text(0)}, {"score", s.integer(1)}};
    }
    return Reply::ok(data);
}

// ---- sharing ----

Reply GameStore::shareInfo(Call& call) {
    auto& a = call.account;
    // The client echoes the code it was given; whatever it sends, the account keeps its own.
    int64_t todayReward =
        db().queryInteger("SELECT COALESCE(SUM(coin), 0) FROM share_rewards WHERE account_id = ? AND day = ?", a.id,
                          today())
            .value_or(0);
    int64_t totalReward =
        db().queryInteger("SELECT COALESCE(SUM(coin), 0) FROM share_rewards WHERE account_id = ?", a.id).value_or(0);
    return Reply::ok({{"today_reward", todayReward},
                      {"total_reward", totalReward},
                      {"share_link", call.baseUrl + "share?code=" + a.shareCode},
                      {"share_code", a.shareCode}});
}

// ---- activities ----

Reply GameStore::latestActivity(Call& call) {
    auto& a = call.account;
    Statement s =
        db().prepare("SELECT id, title, type, image, btn_text, coin FROM activities ORDER BY id DESC LIMIT 1");
    if (!s.step()) return Reply::ok(json::object());
    int64_t id = s.integer(0);
    bool received =
        db().queryInteger("SELECT 1 FROM activity_claims WHERE account_id = ? AND activity_id = ? AND day >= ?", a.id,
                          id, today())
            .has_value();
    return Reply::ok({{"activity",
                       {{"id", id},
                        {"title", s.text(1)},
                        {"type", s.integer(2)},
                        {"imgurl", avatarUrl(s.text(3), call.baseUrl)},
                        {"btn_text", s.text(4)},
                        {"coin", s.integer(5)},
                        {"is_receive", received ? 1 : 0}}}});
}

Reply GameStore::activityCoin(Call& call) {
    auto& a = call.account;
    auto id = call.integer("act_id");
    if (!id) return call.refusal;
    Statement s = db().prepare("SELECT type, coin FROM activities WHERE id = ?");
    s.bindAll(*id);
    if (!s.step()) return Reply::refuse(404, "活动不存在");
    int64_t type = s.integer(0), coin = s.integer(1);
    if (type == 0 || coin <= 0) return Reply::refuse(400, "该活动没有金币可领");
    // Once per account and server-local day: the claim's row keeps the day it was last made, and
    // one statement both checks and moves it, so two claims on one day never both pay. Only a
    // later day pays: when the server's day goes back (its clock is set back, its time zone moves
    // west), the days up to the last claimed one count as claimed. Days are "YYYY-MM-DD", so text
    // order is day order; "" (a claim from before daily claims) is before every day.
    db().run(
        "INSERT INTO activity_claims(account_id, activity_id, day) VALUES(?, ?, ?) "
        "ON CONFLICT(account_id, activity_id) DO UPDATE SET day = excluded.day WHERE excluded.day > day",
        a.id, *id, today());
    if (db().changes() == 0) return Reply::refuse(409, "您今天已经领取过该活动的金币");
    db().run("UPDATE accounts SET coin = coin + ? WHERE id = ?", coin, a.id);
    return Reply::ok({{"text", "领取成功，获得" + std::to_string(coin) + "金币"}});
}

// ---- mails ----

json GameStore::clientAttachments(const json& stored, const std::string& baseUrl) const {
    json out = json::array();
    for (const auto& item : stored) {
        switch (integerAt(item, "type")) {
            case 1:
                out.push_back({{"type", 1}, {"coin", integerAt(item, "coin")}});
                break;
            case 2:
                out.push_back({{"type", 2}, {"diamond", integerAt(item, "diamond")}});
                break;
            case 3:
                if (const SkinContent* skin = m_content.skin(integerAt(item, "skin_id")))
                    out.push_back(
                        {{"type", 3}, {"name", skin->name}, {"imgurl", Content::imageUrl(baseUrl, skin->shopImage)}});
                break;
            default:
                break;
        }
    }
    return out;
}

void GameStore::grantAttachments(int64_t accountId, const json& stored) {
    for (const auto& item : stored) {
        switch (integerAt(item, "type")) {
            case 1:
                db().run("UPDATE accounts SET coin = coin + ? WHERE id = ?", integerAt(item, "coin"), accountId);
                break;
            case 2:
                db().run("UPDATE accounts SET diamond = diamond + ? WHERE id = ?", integerAt(item, "diamond"),
                         accountId);
                break;
            case 3:
                if (m_content.skin(integerAt(item, "skin_id")))
                    db().run("INSERT OR IGNORE INTO account_skins VALUES(?, ?)", accountId, integerAt(item, "skin_id"));
                break;
            default:
                break;
        }
    }
}

Reply GameStore::mailList(Call& call) {
    auto& a = call.account;
    auto after = call.unsignedInteger("public_mail_time");
    if (!after) return call.refusal;
    auto mail = [&](Statement& s, int64_t type) {
        return json{{"mail_id", s.integer(0)},
                    {"mail_type", type},
                    {"title", s.text(1)},
                    {"content", s.text(2)},
                    {"add_time", s.integer(3)},
                    {"attachment", clientAttachments(parseAttachments(s.text(4)), call.baseUrl)},
                    {"have_read", s.integer(5) == 1 ? 1 : 0}};
    };
    json publicMails = json::array(), userMails = json::array();
    // Times beyond the signed range are newer than any mail.
    if (*after <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        Statement s = db().prepare(
            "SELECT m.id, m.title, m.content, m.add_time, m.attachment, COALESCE(st.have_read, 0) FROM public_mails m "
            "LEFT JOIN public_mail_state st ON st.mail_id = m.id AND st.account_id = ? "
            "WHERE m.add_time > ? AND COALESCE(st.claimed, 0) = 0 ORDER BY m.add_time, m.id");
        s.bindAll(a.id, static_cast<int64_t>(*after));
        while (s.step()) publicMails.push_back(mail(s, 1));
    }
    Statement u = db().prepare(
        "SELECT id, title, content, add_time, attachment, have_read, mail_type FROM user_mails WHERE account_id = ? "
        "AND claimed = 0 AND NOT (have_read = 1 AND attachment_count = 0) ORDER BY add_time, id");
    u.bindAll(a.id);
    while (u.step()) userMails.push_back(mail(u, u.integer(6)));
    return Reply::ok({{"public_mail", publicMails}, {"user_mail", userMails}});
}

std::optional<GameStore::StoredMail> GameStore::findMail(Call& call) {
    auto type = call.integer("mail_type");
    auto id = type ? call.unsignedInteger("mail_id") : std::nullopt;
    if (!id) return std::nullopt;
    // Ids beyond the signed range name no mail.
    StoredMail mail{*type, static_cast<int64_t>(std::min<uint64_t>(*id, std::numeric_limits<int64_t>::max())),
                    json::array(), false};
    Statement s = mail.type == 1
                      ? db().prepare(
                            "SELECT m.attachment, COALESCE(st.claimed, 0) FROM public_mails m LEFT JOIN "
                            "public_mail_state st ON st.mail_id = m.id AND st.account_id = ?2 WHERE m.id = ?1")
                      : db().prepare(
                            "SELECT attachment, claimed FROM user_mails WHERE id = ?1 AND account_id = ?2 AND "
                            "mail_type = ?3");
    s.bindAll(mail.id, call.account.id);
    if (mail.type != 1) s.bind(3, mail.type);
    if (!s.step()) {
        call.refusal = Reply::refuse(404, "邮件不存在");
        return std::nullopt;
    }
    mail.attachments = parseAttachments(s.text(0));
    mail.claimed = s.integer(1) == 1;
    return mail;
}

void GameStore::markMail(int64_t accountId, const StoredMail& mail, bool claimed) {
    if (mail.type == 1) {
        db().run(
            "INSERT INTO public_mail_state(account_id, mail_id, have_read, claimed) VALUES(?1, ?2, 1, ?3) "
            "ON CONFLICT(account_id, mail_id) DO UPDATE SET have_read = 1, claimed = MAX(claimed, ?3)",
            accountId, mail.id, claimed ? 1 : 0);
    } else {
        db().run("UPDATE user_mails SET have_read = 1, claimed = MAX(claimed, ?) WHERE id = ?", claimed ? 1 : 0,
                 mail.id);
    }
}

Reply GameStore::markRead(Call& call) {
    auto mail = findMail(call);
    if (!mail) return call.refusal;
    markMail(call.account.id, *mail, false);
    return Reply::ok(json::object());
}

Reply GameStore::mailReward(Call& call) {
    auto mail = findMail(call);
    if (!mail) return call.refusal;
    if (mail->attachments.empty()) return Reply::refuse(400, "该邮件没有附件");
    if (mail->claimed) return Reply::refuse(409, "附件已经领取过了");
    grantAttachments(call.account.id, mail->attachments);
    markMail(call.account.id, *mail, true);
    return Reply::ok({{"coin", accountById(call.account.id)->coin}});
}

// ---- uploads ----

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

void GameStore::noteDiskFull(const std::string& what) {
    if (m_diskFull.exchange(true)) return;
    platform::Log::error("gameserver: the disk of " + m_dataDir.string() + " is full: " + what +
                         " failed (said once until a write succeeds again)");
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

// ---- test helpers ----

std::string GameStore::sidOf(const std::string& uid) {
    Connection c(*this, false);
    auto a = accountByUid(uid);
    return a ? a->sid : std::string();
}

json GameStore::userPayload(const std::string& uid, const std::string& baseUrl) {
    Connection c(*this, false);
    auto a = accountByUid(uid);
    return a ? payload(*a, baseUrl) : json();
}

bool GameStore::setCoins(const std::string& uid, int64_t coins) {
    Connection c(*this, true);
    db().run("UPDATE accounts SET coin = ? WHERE uid = ?", coins, uid);
    return db().changes() > 0;
}

std::optional<int64_t> GameStore::coins(const std::string& uid) {
    Connection c(*this, false);
    return db().queryInteger("SELECT coin FROM accounts WHERE uid = ?", uid);
}

uint64_t GameStore::addPublicMail(const std::string& title, const std::string& content, const json& attachments,
                                  uint64_t addTimeMillis) {
    Connection c(*this, true);
    json list = attachments.is_array() ? attachments : json::array();
    db().run("INSERT INTO public_mails(title, content, add_time, attachment, attachment_count) VALUES(?, ?, ?, ?, ?)",
             title, content, static_cast<int64_t>(addTimeMillis), platform::jsonutil::dump(list),
             static_cast<int64_t>(list.size()));
    return static_cast<uint64_t>(db().lastInsertId());
}

uint64_t GameStore::addUserMail(const std::string& uid, const std::string& title, const std::string& content,
                                const json& attachments, uint64_t addTimeMillis) {
    Connection c(*this, true);
    auto a = accountByUid(uid);
    if (!a) return 0;
    json list = attachments.is_array() ? attachments : json::array();
    db().run(
        "INSERT INTO user_mails(account_id, mail_type, title, content, add_time, attachment, attachment_count) "
        "VALUES(?, ?, ?, ?, ?, ?, ?)",
        a->id, kUserMailType, title, content, static_cast<int64_t>(addTimeMillis), platform::jsonutil::dump(list),
        static_cast<int64_t>(list.size()));
    return static_cast<uint64_t>(db().lastInsertId());
}

bool GameStore::addShareReward(const std::string& uid, int64_t coins) {
    Connection c(*this, true);
    auto a = accountByUid(uid);
    if (!a) return false;
    db().run("INSERT INTO share_rewards VALUES(?, ?, ?)", a->id, today(), coins);
    db().run("UPDATE accounts SET coin = coin + ? WHERE id = ?", coins, a->id);
    return true;
}

}  // namespace gameserver
