// The store's skins and coins: buying skins, and the coins of activities.
#include "tools/gameserver/StoreInternals.h"

namespace gameserver {

namespace fs = std::filesystem;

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

bool GameStore::setCoins(const std::string& uid, int64_t coins) {
    Connection c(*this, true);
    db().run("UPDATE accounts SET coin = ? WHERE uid = ?", coins, uid);
    return db().changes() > 0;
}

std::optional<int64_t> GameStore::coins(const std::string& uid) {
    Connection c(*this, false);
    return db().queryInteger("SELECT coin FROM accounts WHERE uid = ?", uid);
}

}  // namespace gameserver
