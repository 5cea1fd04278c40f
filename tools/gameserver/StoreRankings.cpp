// The store's scores and rankings.
#include "platform/foundation/Log.h"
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
    // An account keeps one row per game mode and day: the day's longest length, first reached at
    // `at` (today's best reads these two), and the day's most kills. Every column of the old row
    // is read before any is set.
    const std::string day = today();
    db().run(
        "INSERT INTO scores(account_id, game_mode, length, kill, day, at) VALUES(?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(account_id, game_mode, day) DO UPDATE SET length = MAX(length, excluded.length), "
        "kill = MAX(kill, excluded.kill), at = CASE WHEN excluded.length > length THEN excluded.at "
        "WHEN excluded.length = length THEN MIN(at, excluded.at) ELSE at END",
        a.id, *mode, *length, *kill, day, m_nowMillis());
    // Of the days before today only the top lists read anything, the best length and the most
    // kills ever: the rows that hold them stay, the others go.
    db().run(
        "DELETE FROM scores WHERE account_id = ?1 AND game_mode = ?2 AND day < ?3 AND id NOT IN ("
        "SELECT id FROM (SELECT id FROM scores WHERE account_id = ?1 AND game_mode = ?2 AND day < ?3 "
        "ORDER BY length DESC, day LIMIT 1) UNION ALL "
        "SELECT id FROM (SELECT id FROM scores WHERE account_id = ?1 AND game_mode = ?2 AND day < ?3 "
        "ORDER BY kill DESC, day LIMIT 1))",
        a.id, *mode, day);
    return Reply::ok(json::object());
}

void GameStore::keepDayBestScores() {
    if (db().queryInteger("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = 'scores_by_account_day'"))
        return;
    // Data from when every report was a row of its own: the rows updateScore would have left.
    // For each account, game mode and day, the day's longest length, first reached, with the
    // day's most kills; of the days before today, the rows with the best length and the most
    // kills. They are gathered aside and put back, which takes a sort of the table where
    // deleting most of its rows one by one takes many times longer.
    Transaction t(db());
    const int64_t before = db().queryInteger("SELECT COUNT(*) FROM scores").value_or(0);
    db().exec(
        "CREATE TEMP TABLE kept_scores(account_id INTEGER, game_mode INTEGER, length INTEGER, kill INTEGER, "
        "day TEXT, at INTEGER)");
    db().run(
        "WITH day_best AS (SELECT account_id, game_mode, day, length, at, MAX(kill) OVER day_rows AS kill, "
        "ROW_NUMBER() OVER (day_rows ORDER BY length DESC, at, id) AS place FROM scores "
        "WINDOW day_rows AS (PARTITION BY account_id, game_mode, day)), "
        "kept AS (SELECT *, ROW_NUMBER() OVER (PARTITION BY account_id, game_mode, day < ?1 "
        "ORDER BY length DESC, day) AS by_length, ROW_NUMBER() OVER (PARTITION BY account_id, game_mode, day < ?1 "
        "ORDER BY kill DESC, day) AS by_kill FROM day_best WHERE place = 1) "
        "INSERT INTO temp.kept_scores SELECT account_id, game_mode, length, kill, day, at FROM kept "
        "WHERE day >= ?1 OR by_length = 1 OR by_kill = 1",
        today());
    const int64_t kept = db().queryInteger("SELECT COUNT(*) FROM temp.kept_scores").value_or(0);
    if (kept < before) {
        db().exec(
            "DELETE FROM scores; INSERT INTO scores(account_id, game_mode, length, kill, day, at) "
            "SELECT account_id, game_mode, length, kill, day, at FROM temp.kept_scores");
    }
    db().exec("DROP TABLE temp.kept_scores");
    db().exec("CREATE UNIQUE INDEX scores_by_account_day ON scores(account_id, game_mode, day)");
    t.commit();
    // When most of the file was rows that went, the file gives the room back. VACUUM writes a
    // copy of it first; without room for that the file stays as it is, and its free pages serve
    // later writes.
    const int64_t pages = db().queryInteger("PRAGMA page_count").value_or(0);
    if (kept == before || db().queryInteger("PRAGMA freelist_count").value_or(0) * 2 < pages) return;
    try {
        db().exec("VACUUM");
    } catch (const DatabaseError& e) {
        platform::Log::error(std::string("gameserver: the database keeps its free pages: ") + e.what());
    }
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
