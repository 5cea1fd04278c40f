// The store's mails, public and of each account, and their attachments.
#include "tools/gameserver/StoreInternals.h"

#include <algorithm>

namespace gameserver {

namespace fs = std::filesystem;

// Turns stored attachments into what the client shows. Type 1 carries coins, type 2 diamonds, and
// type 3 a skin's name and shop image URL. Any other type, and any skin id the content does not
// know, is dropped, so the list can come out shorter than it went in: [{"type":3,"skin_id":9}]
// with no skin 9 gives [].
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

// Applies the same three types to the account, one statement per item. A skin the content does not
// know is skipped. INSERT OR IGNORE makes an owned skin a no-op rather than an error.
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

// Lists the public mails added after the client's public_mail_time that this account has not
// claimed, and the account's own unclaimed mails. A public mail's read and claimed state is per
// account in public_mail_state; a missing row counts as unread and unclaimed through COALESCE.
Reply GameStore::mailList(Call& call) {
    auto& a = call.account;
    // A missing or invalid time leaves its refusal in call.refusal, which is returned as is.
    auto after = call.unsignedInteger("public_mail_time");
    if (!after) return call.refusal;
    // Both queries must give id, title, content, add_time, attachment and have_read in this column
    // order. The type comes from the caller: 1 for public mails, or the user mail's own mail_type.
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
        // The test is strictly later: with public_mail_time 1000, a mail added at 1000 is not
        // listed again.
        Statement s = db().prepare(
            "SELECT m.id, m.title, m.content, m.add_time, m.attachment, COALESCE(st.have_read, 0) FROM public_mails m "
            "LEFT JOIN public_mail_state st ON st.mail_id = m.id AND st.account_id = ? "
            "WHERE m.add_time > ? AND COALESCE(st.claimed, 0) = 0 ORDER BY m.add_time, m.id");
        s.bindAll(a.id, static_cast<int64_t>(*after));
        while (s.step()) publicMails.push_back(mail(s, 1));
    }
    // A user mail drops out once it is read and has no attachments. A read mail whose attachments
    // are still unclaimed stays listed.
    Statement u = db().prepare(
        "SELECT id, title, content, add_time, attachment, have_read, mail_type FROM user_mails WHERE account_id = ? "
        "AND claimed = 0 AND NOT (have_read = 1 AND attachment_count = 0) ORDER BY add_time, id");
    u.bindAll(a.id);
    while (u.step()) userMails.push_back(mail(u, u.integer(6)));
    return Reply::ok({{"public_mail", publicMails}, {"user_mail", userMails}});
}

// Reads mail_type, then mail_id only if the type was valid, so call.refusal holds the first
// failure. Type 1 is a public mail whose claimed flag comes from this account's state row. Any
// other type is looked up in the account's user_mails with that exact mail_type. No row sets a 404
// refusal.
std::optional<GameStore::StoredMail> GameStore::findMail(Call& call) {
    auto type = call.integer("mail_type");
    auto id = type ? call.unsignedInteger("mail_id") : std::nullopt;
    if (!id) return std::nullopt;
    // Ids beyond the signed range name no mail.
    StoredMail mail{*type, static_cast<int64_t>(std::min<uint64_t>(*id, std::numeric_limits<int64_t>::max())),
                    json::array(), false};
    // ?1 is the mail id and ?2 the account. Only the user-mail query has ?3, so it alone binds the
    // type.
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
    // Only a stored 1 counts as claimed.
    mail.claimed = s.integer(1) == 1;
    return mail;
}

// Always marks the mail read. MAX keeps claimed from going back from 1 to 0, so marking a claimed
// mail read leaves it claimed. A public mail's first mark inserts the account's state row; later
// marks update it.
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

// Claimed state is not checked. Marking a user mail with no attachments read removes it from
// mailList.
Reply GameStore::markRead(Call& call) {
    auto mail = findMail(call);
    if (!mail) return call.refusal;
    markMail(call.account.id, *mail, false);
    return Reply::ok(json::object());
}

// No attachments gives 400, checked before an earlier claim gives 409. Attachments are granted
// before the mail is marked claimed. The coin total is read back from the account after the grant.
Reply GameStore::mailReward(Call& call) {
    auto mail = findMail(call);
    if (!mail) return call.refusal;
    if (mail->attachments.empty()) return Reply::refuse(400, "该邮件没有附件");
    if (mail->claimed) return Reply::refuse(409, "附件已经领取过了");
    grantAttachments(call.account.id, mail->attachments);
    markMail(call.account.id, *mail, true);
    return Reply::ok({{"coin", accountById(call.account.id)->coin}});
}

// A non-array attachments value is stored as an empty list. attachment_count is the number of
// stored entries, including any that clientAttachments would drop. Returns the new mail's id.
uint64_t GameStore::addPublicMail(const std::string& title, const std::string& content, const json& attachments,
                                  uint64_t addTimeMillis) {
    Connection c(*this, true);
    json list = attachments.is_array() ? attachments : json::array();
    db().run("INSERT INTO public_mails(title, content, add_time, attachment, attachment_count) VALUES(?, ?, ?, ?, ?)",
             title, content, static_cast<int64_t>(addTimeMillis), platform::jsonutil::dump(list),
             static_cast<int64_t>(list.size()));
    return static_cast<uint64_t>(db().lastInsertId());
}

// Returns 0 when no account has this uid, else the new mail's id. Attachments are handled as in
// addPublicMail.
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

}  // namespace gameserver
