// The store's scores and rankings.
#include "tools/gameserver/StoreInternals.h"

namespace gameserver {

namespace fs = std::filesystem;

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

}  // namespace gameserver
