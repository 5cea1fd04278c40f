// The store's share codes and the coins sharing earned.
#include "tools/gameserver/StoreInternals.h"

namespace gameserver {

namespace fs = std::filesystem;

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

bool GameStore::addShareReward(const std::string& uid, int64_t coins) {
    Connection c(*this, true);
    auto a = accountByUid(uid);
    if (!a) return false;
    db().run("INSERT INTO share_rewards VALUES(?, ?, ?)", a->id, today(), coins);
    db().run("UPDATE accounts SET coin = coin + ? WHERE id = ?", coins, a->id);
    return true;
}

}  // namespace gameserver
