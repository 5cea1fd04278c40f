// The store's accounts and sessions: sign-in, binding, profiles, and the addresses the
// server is reached under, for the avatar URLs it accepts.
#include "tools/gameserver/StoreInternals.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>

#include "platform/foundation/Log.h"
#include "services/util/StringUtils.h"
#include "tools/gameserver/NetAddress.h"

namespace gameserver {

namespace fs = std::filesystem;

namespace {

// The addresses of this machine's interfaces, as they stand in a URL's host.
std::vector<std::string> interfaceHosts() {
    std::vector<std::string> hosts;
    ifaddrs* list = nullptr;
    // When the interfaces cannot be listed, only the names setServerAddress() adds itself remain.
    if (::getifaddrs(&list) != 0) return hosts;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // Entries without an address, and any family other than IPv4 and IPv6, are skipped.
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

}  // namespace

namespace {
// The columns of an Account, in the order readAccount() takes them.
const std::string kSelectAccount =
    "SELECT id, uid, login_type, nickname, avatar, age, gender, coin, diamond, push_id, sid, name_changed_at, "
    "COALESCE(share_code, ''), avatar_upload, album_upload FROM accounts ";
}  // namespace

// Reads only the first row of s. The column positions follow kSelectAccount and Account's member
// order, so a column added to one needs its place in all three.
std::optional<GameStore::Account> GameStore::readAccount(Statement& s) {
    if (!s.step()) return std::nullopt;
    return Account{s.integer(0), s.text(1),     s.integer(2), s.text(3),    s.text(4),
                   s.integer(5), s.integer(6),  s.integer(7), s.integer(8), s.text(9),
                   s.text(10),   s.integer(11), s.text(12),   s.text(13),   s.text(14)};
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
    // sid is only asked for once uid is present, so the refusal names the first missing parameter.
    auto sid = uid ? call.text("sid") : std::nullopt;
    if (!uid || !sid) {
        refusal = call.refusal;
        return std::nullopt;
    }
    auto account = accountByUid(*uid);
    // An unknown account answers like a stale session, so a client whose account this server
    // never had (or has forgotten) falls back to a new visitor instead of failing for good.
    if (!account || account->sid.empty()) {
        // An empty stored sid is the one logout() leaves.
        refusal = Reply::refuse(401, "登录已失效，请重新登录");
        return std::nullopt;
    }
    // newSession() gives each sign-in a fresh sid, so a mismatch gets its own message. The
    // comparison takes the same time wherever the strings differ.
    if (!platform::crypto::constantTimeEquals(account->sid, *sid)) {
        refusal = Reply::refuse(401, "您的帐号已在其他设备上登录");
        return std::nullopt;
    }
    return account;
}

std::string GameStore::newSession(int64_t accountId) {
    // Replacing the sid ends any earlier session of the account, since authenticate() compares
    // against this value only.
    std::string sid = randomHex();
    db().run("UPDATE accounts SET sid = ? WHERE id = ?", sid, accountId);
    return sid;
}

int64_t GameStore::createAccount(int64_t loginType) {
    const int64_t now = m_nowMillis();
    const auto& skins = m_content.newAccountSkins();
    // When the content names no starting skins, the avatar comes from the first of all skins, and
    // the account owns no skin rows.
    const SkinContent* first = m_content.skin(skins.empty() ? m_content.skins().front().skinId : skins.front());
    std::string shareCode;
    // Retries until no account has the code; randomShareCode() gives 8 characters drawn from 32
    // letters and digits.
    do {
        shareCode = randomShareCode();
    } while (db().queryInteger("SELECT 1 FROM accounts WHERE share_code = ?", shareCode));
    db().run(
        "INSERT INTO accounts(login_type, nickname, avatar, coin, share_code, created_at) VALUES(?, ?, ?, ?, ?, ?)",
        loginType, m_content.nickname(randomNumber()), "res:" + first->avatarImage, m_content.newAccountCoins(),
        shareCode, now);
    int64_t id = db().lastInsertId();
    // The uid comes from the row id, which is known only after the insert: id 7 becomes "100007".
    db().run("UPDATE accounts SET uid = ? WHERE id = ?", std::to_string(100000 + id), id);
    // OR IGNORE: a row that breaks a constraint of account_skins is skipped instead of failing the
    // account's creation.
    for (int64_t skinId : skins) db().run("INSERT OR IGNORE INTO account_skins VALUES(?, ?)", id, skinId);
    const SeededMail& welcome = m_content.welcomeMail();
    // No welcome mail is stored when its title is empty.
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
    // An empty host or either wildcard address means every interface.
    const bool wildcard = host == "0.0.0.0" || host == "::" || host.empty();
    // Loopback hosts and wildcards can also be reached under the three loopback names.
    if (wildcard || host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0)
        hosts.insert(hosts.end(), {"127.0.0.1", "localhost", "::1"});
    if (wildcard) {
        // Clients elsewhere reach it, and are handed its URLs, under these.
        for (auto& h : interfaceHosts()) hosts.push_back(lowerAscii(h));
        char name[256] = "";
        // name starts zeroed and one byte less than the buffer is passed, so it stays terminated.
        // A host name with characters that validAuthority() refuses is left out.
        if (::gethostname(name, sizeof name - 1) == 0 && validAuthority(name)) hosts.push_back(lowerAscii(name));
    }
    std::vector<std::string> authorities;
    for (const auto& h : hosts) {
        if (h == "0.0.0.0" || h == "::") continue;
        // IPv6 addresses are bracketed as in a URL: "::1" with port 8080 gives "[::1]:8080", and
        // "localhost" gives "localhost:8080".
        authorities.push_back((h.find(':') == std::string::npos ? h : "[" + h + "]") + ":" + std::to_string(port));
    }
    // The list goes to the QR codes first. It then replaces m_ownAuthorities under m_addressMutex,
    // which acceptableAvatar() also takes to read it.
    m_qrCodes.setAuthorities(authorities);
    std::lock_guard lock(m_addressMutex);
    m_ownAuthorities = std::move(authorities);
}

GameStore::Picture GameStore::acceptableAvatar(const std::string& url, std::string* upload) {
    // Printable ASCII without spaces or backslashes: nothing two URL readers could take apart
    // differently.
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f || c == '\\') return Picture::Refused;
    // Scheme and authority are compared lower-cased, but the path is taken from url itself;
    // lowering changes only letters, so every offset holds in both.
    const std::string lowered = lowerAscii(url);
    size_t authorityAt = 0;
    if (lowered.rfind("http://", 0) == 0)
        authorityAt = 7;
    else if (lowered.rfind("https://", 0) == 0)
        authorityAt = 8;
    else
        return Picture::Refused;
    const size_t pathAt = std::min(url.find_first_of("/?#", authorityAt), url.size());
    const std::string authority = lowered.substr(authorityAt, pathAt - authorityAt);
    // User information would let "http://named.host@elsewhere/" pass for the named host.
    if (authority.empty() || authority.find('@') != std::string::npos) return Picture::Refused;
    const auto& named = m_content.avatarHosts();
    // A host the content names is accepted without looking at its path.
    if (std::find(named.begin(), named.end(), authority) != named.end()) return Picture::Elsewhere;
    {
        std::lock_guard lock(m_addressMutex);
        // Any other host must match an authority setServerAddress() made, port included.
        if (std::find(m_ownAuthorities.begin(), m_ownAuthorities.end(), authority) == m_ownAuthorities.end())
            return Picture::Refused;
    }
    // On this server: a content picture or an upload, exactly as the server names them.
    const std::string path = url.substr(pathAt);
    // After "/res/" the path must name a content image. After "/files/" it must name a row of
    // uploads, whose name is handed back through upload when the caller asks for it.
    if (path.rfind("/res/", 0) == 0) return m_content.image(path.substr(5)) ? Picture::Content : Picture::Refused;
    if (path.rfind("/files/", 0) == 0 && db().queryInteger("SELECT 1 FROM uploads WHERE name = ?", path.substr(7))) {
        if (upload) *upload = path.substr(7);
        return Picture::Upload;
    }
    return Picture::Refused;
}

std::string GameStore::avatarUrl(const std::string& stored, const std::string& baseUrl) const {
    // A stored "res:" value names a content image and is turned into a URL under the caller's
    // baseUrl; anything else was stored as a full URL.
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

bool GameStore::validAuthority(const std::string& host) {
    // Up to 255 characters, each a letter, digit, '.', ':', '-', '[' or ']'.
    if (host.empty() || host.size() > 255) return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == ':' ||
              c == '-' || c == '[' || c == ']'))
            return false;
    return true;
}

Reply GameStore::visitorLogin(Call& call) {
    // Login type 1 is the only one bind() lets inherit its data.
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
    // Without the platform's id or an access token, the call gets the reader's refusal.
    if (!platformUid) return call.refusal;
    // There is no sign-in service to check the token against: it only has to be present.
    if (!call.text("access_token")) return call.refusal;
    auto known = db().queryInteger("SELECT account_id FROM platform_accounts WHERE platform = ? AND platform_uid = ?",
                                   platform, *platformUid);
    // An already bound platform account signs in to its own account. The caller's pending bind is
    // dropped, and the caller's session is left as it is.
    if (known) {
        db().run("DELETE FROM pending_binds WHERE account_id = ?", caller.id);
        newSession(*known);
        return Reply::ok(payload(*accountById(*known), call.baseUrl));
    }
    // Unknown platform account: remember it for the bind that follows.
    db().run("INSERT OR REPLACE INTO pending_binds VALUES(?, ?, ?, ?)", caller.id, platform, *platformUid, loginType);
    // While a bind is pending, the answer is an empty user_info with no sid.
    return Reply::ok({{"user_info", json::object()}});
}

Reply GameStore::bind(Call& call) {
    auto& caller = call.account;
    // inherit must be 0 or 1: 1 keeps the caller's account, and 0 makes a new one.
    auto inherit = call.integer("inherit", 0, 1);
    if (!inherit) return call.refusal;
    Statement pending =
        db().prepare("SELECT platform, platform_uid, login_type FROM pending_binds WHERE account_id = ?");
    pending.bindAll(caller.id);
    if (!pending.step()) return Reply::refuse(400, "没有待绑定的第三方帐号，请重新登录");
    std::string platform = pending.text(0), platformUid = pending.text(1);
    int64_t loginType = pending.integer(2);
    // The pending bind is used up before anything else, so each platform sign-in allows one bind
    // call.
    db().run("DELETE FROM pending_binds WHERE account_id = ?", caller.id);

    int64_t target = 0;
    if (auto known =
            db().queryInteger("SELECT account_id FROM platform_accounts WHERE platform = ? AND platform_uid = ?",
                              platform, platformUid)) {
        target = *known;  // bound meanwhile from another device: just log in
    } else {
        if (*inherit == 1) {
            // The caller's account takes over the platform's login type.
            if (caller.loginType != 1) return Reply::refuse(400, "只有游客帐号可以继承数据");
            target = caller.id;
            db().run("UPDATE accounts SET login_type = ? WHERE id = ?", loginType, target);
        } else {
            target = createAccount(loginType);
        }
        db().run("INSERT INTO platform_accounts VALUES(?, ?, ?)", platform, platformUid, target);
        // The reward is paid only when the platform account is bound here for the first time, not
        // when it was bound meanwhile.
        db().run("UPDATE accounts SET coin = coin + ? WHERE id = ?", m_content.bindRewardCoins(), target);
    }
    // The bound account gets a fresh sid, which ends any session it had elsewhere.
    newSession(target);
    return Reply::ok(payload(*accountById(target), call.baseUrl));
}

Reply GameStore::logout(Call& call) {
    auto& caller = call.account;
    // Clearing sid makes authenticate() refuse the old session; the caller goes on as a new
    // visitor account.
    db().run("UPDATE accounts SET sid = '' WHERE id = ?", caller.id);
    int64_t id = createAccount(1);
    newSession(id);
    return Reply::ok(payload(*accountById(id), call.baseUrl));
}

Reply GameStore::updateUserInfo(Call& call) {
    auto& a = call.account;
    const int64_t nowSeconds = m_nowMillis() / 1000;
    // The nickname is only checked when it differs, so resending the current one passes even
    // within the cooldown.
    if (const std::string* nickname = call.find("nickname"); nickname && *nickname != a.nickname) {
        auto units = StringUtils::utf16Length(*nickname);
        // Refused when utf16Length cannot read the text or counts zero units.
        if (!units || *units == 0) return Reply::refuse(400, "昵称不能为空");
        if (*units > kMaxNicknameUnits) return Reply::refuse(400, "昵称不能超过20个字符");
        // Times here are seconds. A name changed 86400 s ago is still within the 2592000 s
        // cooldown, so the reply is ok with state "error" and the time of the last change, before
        // anything is written.
        if (a.nameChangedAt > 0 && nowSeconds - a.nameChangedAt < kNicknameCooldownSeconds)
            return Reply::ok({{"state", "error"}, {"last_update_time", a.nameChangedAt}});
        a.nickname = *nickname;
        a.nameChangedAt = nowSeconds;
    }
    if (call.find("age")) {
        auto age = call.integer("age", 0, 200);
        if (!age) return call.refusal;
        // Edits go to call.account, and the row is written by the single UPDATE at the end, so a
        // later refusal leaves the account's columns as they were.
        a.age = *age;
    }
    if (call.find("gender")) {
        auto gender = call.integer("gender", 0, 2);
        if (!gender) return call.refusal;
        a.gender = *gender;
    }
    if (const std::string* url = call.find("headimgurl"); url && *url != a.avatar) {
        std::string upload;
        // A URL longer than kMaxUrlLength is refused without being parsed.
        const Picture picture = url->size() > kMaxUrlLength ? Picture::Refused : acceptableAvatar(*url, &upload);
        if (picture == Picture::Refused) return Reply::refuse(400, "参数错误：headimgurl");
        changeAvatar(call, *url, picture, upload);
    }
    if (const std::string* pushId = call.find("push_id")) {
        // At most 256 bytes, and utf16Length must be able to read it.
        if (pushId->size() > 256 || !StringUtils::utf16Length(*pushId)) return Reply::refuse(400, "参数错误：push_id");
        a.pushId = *pushId;
    }
    db().run(
        "UPDATE accounts SET nickname = ?, name_changed_at = ?, age = ?, gender = ?, avatar = ?, push_id = ?, "
        "avatar_upload = ?, album_upload = ? WHERE id = ?",
        a.nickname, a.nameChangedAt, a.age, a.gender, a.avatar, a.pushId, a.avatarUpload, a.albumUpload, a.id);
    return Reply::ok({{"state", "ok"}, {"last_update_time", a.nameChangedAt}});
}

void GameStore::changeAvatar(Call& call, const std::string& url, Picture picture, const std::string& upload) {
    Account& a = call.account;
    // The last avatar that was not a picture of the content stays at hand to be taken again.
    const bool wasContent = a.avatar.rfind("res:", 0) == 0 || acceptableAvatar(a.avatar, nullptr) == Picture::Content;
    std::string album = a.albumUpload;
    // A new upload or outside picture becomes the album, and an outside one leaves it empty.
    // Choosing content makes the upload being left the album, or leaves the album as it was when
    // the old avatar was content too.
    if (picture != Picture::Content)
        album = upload;
    else if (!wasContent)
        album = a.avatarUpload;
    // What the account no longer uses goes once the change is committed, unless another
    // account shows it too.
    for (const std::string& old : {a.avatarUpload, a.albumUpload}) {
        if (old.empty() || old == upload || old == album ||
            std::find(call.unusedUploads.begin(), call.unusedUploads.end(), old) != call.unusedUploads.end())
            continue;
        if (db().queryInteger("SELECT 1 FROM accounts WHERE id != ? AND (avatar_upload = ? OR album_upload = ?)", a.id,
                              old, old))
            continue;
        // Only the row goes here; its file is removed through unusedUploads once the call commits.
        db().run("DELETE FROM uploads WHERE name = ?", old);
        call.unusedUploads.push_back(old);
    }
    a.avatar = url;
    a.avatarUpload = upload;
    a.albumUpload = album;
}

Reply GameStore::getUserInfo(Call& call) {
    auto& a = call.account;
    // Answers from the account authenticate() read for this call, without reading it again.
    return Reply::ok(payload(a, call.baseUrl));
}

std::string GameStore::sidOf(const std::string& uid) {
    // Runs outside a store call, so it lends itself a connection without the write lock; an
    // unknown uid gives an empty sid.
    Connection c(*this, false);
    auto a = accountByUid(uid);
    return a ? a->sid : std::string();
}

json GameStore::userPayload(const std::string& uid, const std::string& baseUrl) {
    Connection c(*this, false);
    auto a = accountByUid(uid);
    // An unknown uid gives a null json.
    return a ? payload(*a, baseUrl) : json();
}

}  // namespace gameserver
