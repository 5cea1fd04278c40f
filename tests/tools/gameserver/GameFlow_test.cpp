// Whole conversations with the server, as the game has them.
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <map>

#include "platform/foundation/Directories.h"
#include "platform/net/UploadClient.h"
#include "tests/tools/gameserver/ServerFixture.h"
#include "tools/gameserver/Content.h"
#include "tools/gameserver/Database.h"

#include <nlohmann/json.hpp>

namespace gameserver::testing {
namespace {

using GameFlowTest = ServerFixture;

// The server's day ("YYYY-MM-DD", local time) at a time of its clock.
std::string serverDayAt(int64_t millis) {
    // Seconds since the epoch, from the millisecond clock that the server's `nowMillis` uses.
    std::time_t t = static_cast<std::time_t>(millis / 1000);
    std::tm local{};
    // `localtime_r` is used so the test depends on the process's local time zone, the same way the
    // server's day does.
    localtime_r(&t, &local);
    char text[16];
    // "YYYY-MM-DD" is ten characters plus the terminator, so 16 bytes is enough.
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// How far a clock at `millis` is from the next local noon: a test that starts there has half a
// day either side before its day changes.
int64_t millisToNoon(int64_t millis) {
    // Builds the noon of the following local day, so the result is always between about 12 and 36
    // hours ahead, never today's noon.
    std::time_t t = static_cast<std::time_t>(millis / 1000);
    std::tm local{};
    localtime_r(&t, &local);
    // Going past the end of a month is fine: `mktime` normalises day 32 into the next month.
    local.tm_mday += 1;
    local.tm_hour = 12;
    local.tm_min = local.tm_sec = 0;
    // -1 lets `mktime` work out whether daylight saving applies at that noon, so a change in the
    // clocks does not move the result by an hour.
    local.tm_isdst = -1;
    // The difference in milliseconds, to be passed to `advanceClock`.
    return static_cast<int64_t>(std::mktime(&local)) * 1000 - millis;
}

// Every score reported, and the rankings they make when all are kept: the top lists (each
// player's best length or most kills ever, by score then by account) and today's best (the day's
// longest length, the first to reach it).
struct ScoreBook {
    // A single reported score, kept just as the test expects the server to weigh it.
    struct Score {
        // For example, uid "100003" is account 100003. The database keeps `account_id` as this
        // number minus 100000.
        int64_t account;  // the uid's number, in the order the server made the accounts
        // `mode` 1 is the endless game and 2 is the challenge game, as the top-list prefixes below
        // map them.
        int64_t mode, length, kill;
        // Empty for seeded scores, so they never match a real day and never count as today's best.
        std::string day;
        // The report's server time in milliseconds. It breaks ties for "first to reach" in
        // `bestOf`.
        int64_t at;
    };
    // Nickname by account number. `at()` is used on it below, so every account that has a score
    // must be entered here first.
    std::map<int64_t, std::string> nicknames;
    std::vector<Score> scores;

    // The seeded players, made first (uids from 100001), with their scores of no day.
    static ScoreBook seeded() {
        ScoreBook book;
        std::string error;
        auto content = Content::load(testenv::sourceDir() / "resources" / "server", error);
        EXPECT_TRUE(content) << error;
        // The seeded players' accounts are numbered in the order the content lists them, starting
        // at 100001, because of the pre-increment.
        int64_t account = 100000;
        // If the content fails to load, the expectation fails and the book stays empty rather than
        // crashing.
        for (const auto& player : content ? content->players() : std::vector<SeededPlayer>{}) {
            book.nicknames[++account] = player.nickname;
            // Seeded scores have no day and a time of 0, because they stand for history rather
            // than for anything reported today.
            for (const auto& s : player.scores) book.scores.push_back({account, s.gameMode, s.length, s.kill, "", 0});
        }
        return book;
    }

    json topLists() const {
        json lists = json::object();
        // Four lists in total: challenge (mode 2) lists get the "challenge_" prefix and endless
        // (mode 1) lists get no prefix, each ranked once by length and once by kills.
        for (auto [mode, prefix] : {std::pair<int64_t, std::string>{2, "challenge_"}, {1, ""}}) {
            for (bool byKill : {false, true}) {
                std::map<int64_t, int64_t> best;
                for (const auto& s : scores) {
                    if (s.mode != mode) continue;
                    const int64_t score = byKill ? s.kill : s.length;
                    // Each account keeps only its highest value, so a player shows up at most once
                    // per list.
                    auto [it, added] = best.emplace(s.account, score);
                    if (!added) it->second = std::max(it->second, score);
                }
                // Sorting on (-score, account) in ascending order puts higher scores first, and
                // among equal scores the smaller account, meaning the one made earlier.
                std::vector<std::pair<int64_t, int64_t>> ranked;  // (-score, account)
                for (auto [account, score] : best) ranked.emplace_back(-score, account);
                std::sort(ranked.begin(), ranked.end());
                json list = json::array();
                // Only the first 20 rows are kept, the length that is compared with the server's
                // lists.
                for (size_t i = 0; i < ranked.size() && i < 20; ++i)
                    list.push_back({{"nickname", nicknames.at(ranked[i].second)}, {"score", -ranked[i].first}});
                lists[prefix + (byKill ? "kill_top_list" : "length_top_list")] = list;
            }
        }
        return lists;
    }

    json bestOf(const std::string& day) const {
        json best = json::object();
        // Today's best only looks at length, never at kills. It is computed once for each mode.
        for (auto [mode, key] : {std::pair<int64_t, const char*>{2, "challenge_top_info"}, {1, "endless_top_info"}}) {
            const Score* first = nullptr;
            // A score replaces the current pick only if it is strictly longer, or equally long and
            // reported earlier. With lengths 120 at t=5 and 120 at t=3, the one at t=3 wins.
            for (const auto& s : scores)
                if (s.mode == mode && s.day == day &&
                    (!first || s.length > first->length || (s.length == first->length && s.at < first->at)))
                    first = &s;
            // A mode with no score on that day gets no key at all, so a day without reports yields
            // `{}`.
            if (first) best[key] = {{"nickname", nicknames.at(first->account)}, {"score", first->length}};
        }
        return best;
    }

    // The top lists of a reply as they show: names and scores.
    static json shown(const json& lists) {
        // Cuts each row down to nickname and score. The server's rows carry more fields, such as
        // `avatar`, that the book does not model.
        json out = json::object();
        for (const auto& [key, list] : lists.items()) {
            out[key] = json::array();
            for (const auto& row : list) out[key].push_back({{"nickname", row["nickname"]}, {"score", row["score"]}});
        }
        return out;
    }
};

// A small generator of scores, the same on every run.
struct ScoreDice {
    // A fixed seed, so every run rolls the same sequence and the expected rankings come out the
    // same each time.
    uint64_t state = 0x2545F4914F6CDD1DULL;
    int64_t roll(int64_t below) {
        // A 64-bit linear congruential step, which wraps on overflow as unsigned arithmetic does.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the high 31 bits, the better-mixed ones, and reduces them to the range [0, below).
        // `below` must be positive.
        return static_cast<int64_t>((state >> 33) % static_cast<uint64_t>(below));
    }
};

// The largest number of rows one account keeps for one game mode.
int64_t mostScoreRowsOfAnAccount(const std::filesystem::path& database) {
    // Opens the database file directly, so the server must already be destroyed or stopped before
    // this is called.
    Database db(database);
    // Counts rows per account and game mode and returns the largest count. It gives 0 when the
    // query yields no value, as happens when the table is empty.
    return db.queryInteger("SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM scores GROUP BY account_id, game_mode)")
        .value_or(0);
}

TEST_F(GameFlowTest, NewVisitorGetsANameCoinsASkinAndAWelcomeMail) {
    Result login = post("login_api/visitor_login", common());
    ASSERT_EQ(login.code(), 200) << login.body;
    const json& d = login.data();
    EXPECT_EQ(d["login_type"], 1);
    // A session id of 32 characters.
    EXPECT_EQ(d["sid"].get<std::string>().size(), 32u);
    // A new account owns skin 1 only.
    EXPECT_EQ(d["skin"], json::array({1}));
    const json& info = d["user_info"];
    EXPECT_TRUE(info["uid"].is_string());
    EXPECT_FALSE(info["nickname"].get<std::string>().empty());
    EXPECT_EQ(info["coin"], 200);
    // The avatar URL handed out must actually be served by this server.
    EXPECT_EQ(get(pathOf(info["avatar"])).status, 200);
    for (const char* key : {"gender", "age", "push_id"}) EXPECT_TRUE(info.contains(key)) << key;

    Session s{info["uid"], d["sid"]};
    Result mails = post("inbox_api/get_mail_list", as(s, {{"public_mail_time", "0"}}));
    ASSERT_EQ(mails.code(), 200);
    ASSERT_EQ(mails.data()["user_mail"].size(), 1u);
    const json& welcome = mails.data()["user_mail"][0];
    EXPECT_EQ(welcome["mail_type"], 2);
    EXPECT_EQ(welcome["have_read"], 0);
    // The welcome mail is a user mail (type 2), unread, carrying one attachment of 100 coins.
    EXPECT_EQ(welcome["attachment"], json::parse(R"([{"type":1,"coin":100}])"));
    EXPECT_GE(mails.data()["public_mail"].size(), 3u);

    // Two visitors are two accounts.
    Session other = visitor();
    EXPECT_NE(other.uid, s.uid);
    EXPECT_NE(other.sid, s.sid);
}

TEST_F(GameFlowTest, RefreshAndProfileUpdates) {
    Session s = visitor();
    Result info = post("user_api/get_user_info", as(s));
    ASSERT_EQ(info.code(), 200);
    EXPECT_EQ(info.data()["user_info"]["uid"], s.uid);
    EXPECT_EQ(info.data()["sid"], s.sid);

    // A picture from the server's own `res/` folder is accepted as an avatar.
    const std::string avatar = m_server->baseUrl() + "res/skin2_avatar.png";
    Result update = post("user_api/update_user_info",
                         as(s, {{"age", "23"}, {"gender", "2"}, {"headimgurl", avatar}, {"push_id", "reg-9"}}));
    ASSERT_EQ(update.code(), 200) << update.body;
    EXPECT_EQ(update.data()["state"], "ok");
    const json user = m_server->userPayload(s.uid)["user_info"];
    EXPECT_EQ(user["age"], 23);
    EXPECT_EQ(user["gender"], 2);
    EXPECT_EQ(user["avatar"], avatar);
    EXPECT_EQ(user["push_id"], "reg-9");

    // Each of these invalid values is sent in a request of its own: a gender of 7, an age that is
    // not a number, and an empty avatar URL. Each must be refused with a 400.
    for (auto [key, value] : {std::pair<const char*, const char*>{"gender", "7"}, {"age", "old"}, {"headimgurl", ""}}) {
        Result bad = post("user_api/update_user_info", as(s, {{key, value}}));
        EXPECT_EQ(bad.code(), 400) << key;
    }
    // The gender of 2 set earlier survives all of the refused requests.
    EXPECT_EQ(m_server->userPayload(s.uid)["user_info"]["gender"], 2) << "a refused update changes nothing";
}

TEST_F(GameFlowTest, NicknameChangesOnceInThirtyDays) {
    Session s = visitor();
    Result first = post("user_api/update_user_info", as(s, {{"nickname", "新名字"}}));
    ASSERT_EQ(first.code(), 200);
    EXPECT_EQ(first.data()["state"], "ok");
    // `last_update_time` is in seconds, which is why it is compared with the clock divided by
    // 1000.
    const int64_t changedAt = first.data()["last_update_time"];
    EXPECT_NEAR(static_cast<double>(changedAt), m_server->nowMillis() / 1000.0, 5);

    // 29 days is still inside the 30-day wait.
    m_server->advanceClock(29LL * 86400 * 1000);
    // The age is sent together with the refused nickname, to check that the whole update is
    // dropped rather than only its nickname.
    Result refused = post("user_api/update_user_info", as(s, {{"nickname", "又一个"}, {"age", "30"}}));
    ASSERT_EQ(refused.code(), 200) << "a refused change is no failed request";
    EXPECT_EQ(refused.data()["state"], "error");
    EXPECT_EQ(refused.data()["last_update_time"], changedAt);
    EXPECT_EQ(m_server->userPayload(s.uid)["user_info"]["nickname"], "新名字");
    // The age is still the new account's 0, not 30.
    EXPECT_EQ(m_server->userPayload(s.uid)["user_info"]["age"], 0) << "nothing of a refused update is kept";

    // Sending the name the account already has is accepted even inside the wait.
    EXPECT_EQ(post("user_api/update_user_info", as(s, {{"nickname", "新名字"}})).data()["state"], "ok")
        << "the unchanged name is no change";

    // 29 + 1 = 30 days after the first change, the next change is allowed.
    m_server->advanceClock(1LL * 86400 * 1000);
    EXPECT_EQ(post("user_api/update_user_info", as(s, {{"nickname", "又一个"}})).data()["state"], "ok");

    // A name of 21 characters is too long.
    EXPECT_EQ(post("user_api/update_user_info", as(s, {{"nickname", std::string(21, 'a')}})).code(), 400);
    // Bytes that are not valid UTF-8 are refused.
    EXPECT_EQ(post("user_api/update_user_info", as(s, {{"nickname", "\xff\xfe"}})).code(), 400);
}

TEST_F(GameFlowTest, BuyingSkinsChecksCoinsOwnershipAndSale) {
    Session s = visitor();
    // 299 coins is one short of the 300 that skin 2 costs.
    ASSERT_TRUE(m_server->setCoins(s.uid, 299));
    struct Step {
        std::string skin;
        int64_t code;
        int64_t coinsAfter;
    };
    // Each failing step has its own status code, and the coins must stay at 299 after every one of
    // them.
    const Step steps[] = {
        {"2", 402, 299},  // costs 300
        {"1", 409, 299},  // owned from the start
        {"9", 404, 299},  // not on sale
        {"4242", 404, 299},
    };
    for (const auto& step : steps) {
        Result r = post("skin_api/buy_skin", as(s, {{"skin_id", step.skin}}));
        EXPECT_EQ(r.code(), step.code) << step.skin;
        EXPECT_FALSE(r.message().empty());
        EXPECT_EQ(m_server->coins(s.uid), step.coinsAfter);
    }
    // Exactly the price is enough, and it leaves 0.
    ASSERT_TRUE(m_server->setCoins(s.uid, 300));
    Result bought = post("skin_api/buy_skin", as(s, {{"skin_id", "2"}}));
    ASSERT_EQ(bought.code(), 200) << bought.body;
    EXPECT_EQ(m_server->coins(s.uid), 0);
    // Both the skin endpoint and the profile endpoint must list the newly bought skin.
    EXPECT_EQ(post("skin_api/get_user_skin", as(s)).data()["skin"], json::array({1, 2}));
    EXPECT_EQ(post("user_api/get_user_info", as(s)).data()["skin"], json::array({1, 2}));
    // A skin that is already owned cannot be bought again, with the same 409 as skin 1 above.
    EXPECT_EQ(post("skin_api/buy_skin", as(s, {{"skin_id", "2"}})).code(), 409);
}

TEST_F(GameFlowTest, ReportedScoresReachTheTopListsAndTodaysBest) {
    Session s = visitor();
    const std::string name = m_server->userPayload(s.uid)["user_info"]["nickname"];
    Result before = post("top_list_v2/get_best_today", common());
    ASSERT_EQ(before.code(), 200);
    // Seeded scores have no day, so today's best starts empty.
    EXPECT_FALSE(before.data().contains("challenge_top_info")) << "seeded scores are not today's";

    // A challenge score far above any seeded one, so this player must be first on both challenge
    // lists.
    ASSERT_EQ(post("top_list_v2/update_score", as(s, {{"kill", "99"}, {"length", "99999"}, {"game_mode", "2"}})).code(),
              200);
    ASSERT_EQ(post("top_list_v2/update_score", as(s, {{"kill", "1"}, {"length", "120"}, {"game_mode", "1"}})).code(),
              200);
    // A second, shorter endless score. Today's best must stay at 120 rather than take the latest
    // value.
    ASSERT_EQ(post("top_list_v2/update_score", as(s, {{"kill", "0"}, {"length", "90"}, {"game_mode", "1"}})).code(),
              200);

    Result lists = post("top_list_v2/get_top_list", common());
    ASSERT_EQ(lists.code(), 200);
    const json& top = lists.data();
    EXPECT_EQ(top["challenge_length_top_list"][0]["nickname"], name);
    EXPECT_EQ(top["challenge_length_top_list"][0]["score"], 99999);
    EXPECT_EQ(top["challenge_kill_top_list"][0]["score"], 99);
    for (const char* key :
         {"challenge_length_top_list", "challenge_kill_top_list", "length_top_list", "kill_top_list"}) {
        ASSERT_FALSE(top[key].empty()) << key;
        int64_t last = INT64_MAX;
        int mine = 0;
        for (const auto& row : top[key]) {
            // Scores in each list must never increase from one row to the next, and every row
            // carries an avatar URL.
            EXPECT_LE(row["score"].get<int64_t>(), last) << key;
            last = row["score"];
            EXPECT_TRUE(row["avatar"].is_string());
            // A bool added to an int counts as 0 or 1, which counts the rows that carry this
            // player's name.
            mine += row["nickname"] == name;
        }
        EXPECT_LE(mine, 1) << key << ": one row per player, with the best score";
    }

    Result best = post("top_list_v2/get_best_today", common());
    EXPECT_EQ(best.data()["challenge_top_info"], json({{"nickname", name}, {"score", 99999}}));
    EXPECT_EQ(best.data()["endless_top_info"], json({{"nickname", name}, {"score", 120}}));

    // After two days the scores belong to an earlier day, so both keys are gone and the reply is
    // `{}`.
    m_server->advanceClock(2LL * 86400 * 1000);
    EXPECT_EQ(post("top_list_v2/get_best_today", common()).data(), json::object()) << "yesterday's best is gone";
}

// Scores reported again and again, by a few accounts over a few days, leave a few rows per
// account and mode, while the rankings show each day what every report kept would show.
TEST_F(GameFlowTest, ScoresReportedAgainAndAgainKeepAFewRowsAndTheRankingsTheyMake) {
    // The model starts with the seeded players, so the whole lists, seeded rows included, can be
    // compared.
    ScoreBook book = ScoreBook::seeded();
    // Starting at noon gives each day's 122 reports, one second apart, plenty of room before
    // midnight, so all of a day's reports share one date.
    m_server->advanceClock(millisToNoon(m_server->nowMillis()));
    std::vector<std::pair<Session, int64_t>> players;
    for (int i = 0; i < 3; ++i) {
        Session s = visitor();
        // The uid is a decimal string, and its number is the account number the book uses.
        players.emplace_back(s, std::stoll(s.uid));
        book.nicknames[players.back().second] = m_server->userPayload(s.uid)["user_info"]["nickname"];
    }
    // Each report moves the clock forward one second before posting, then records the server's
    // time. This keeps the model's `at` and `day` identical to the server's.
    auto report = [&](size_t player, int64_t mode, int64_t length, int64_t kill) {
        m_server->advanceClock(1000);  // one report a second: "first to reach" is clear
        const auto& [session, account] = players[player];
        ASSERT_EQ(post("top_list_v2/update_score", as(session, {{"kill", std::to_string(kill)},
                                                                {"length", std::to_string(length)},
                                                                {"game_mode", std::to_string(mode)}}))
                      .code(),
                  200);
        const int64_t now = m_server->nowMillis();
        book.scores.push_back({account, mode, length, kill, serverDayAt(now), now});
    };
    ScoreDice dice;
    for (int day = 0; day < 3; ++day) {
        if (day > 0) m_server->advanceClock(86400 * 1000);
        // Most reports come from the first player; the scores fall among the seeded players'.
        for (int i = 0; i < 120; ++i)
            report(i % 4 == 3 ? 1 + (i / 4) % 2 : 0, 1 + dice.roll(2), dice.roll(6000), dice.roll(30));
        // The day's longest endless game reached again, by another player and then by its own:
        // the first to reach it stays today's best.
        const std::string today = serverDayAt(m_server->nowMillis());
        // The book works out today's endless leader, and the loop below finds which player that
        // is.
        const json best = book.bestOf(today)["endless_top_info"];
        size_t holder = 0;
        while (book.nicknames.at(players[holder].second) != best["nickname"]) ++holder;
        // Another player ties the leader's length first and then the leader does. Both come later,
        // so the first to reach the length, the original leader, must stay as today's best.
        report((holder + 1) % players.size(), 1, best["score"], 0);
        report(holder, 1, best["score"], 0);

        // The top lists are checked against the model once a day, after that day's reports.
        EXPECT_EQ(ScoreBook::shown(post("top_list_v2/get_top_list", common()).data()), book.topLists()) << day;
        EXPECT_EQ(post("top_list_v2/get_best_today", common()).data(), book.bestOf(today)) << day;
    }
    // Destroying the server releases the database, so the rows can be counted from outside.
    m_server.reset();
    // At most 3 rows may be left per account and mode: today's best, plus the rows holding the
    // account's best length and its most kills.
    EXPECT_LE(mostScoreRowsOfAnAccount(testenv::tempDir() / "server" / "gameserver.sqlite3"), 3)
        << "today's best of the account and mode, and the rows of its best length and most kills before";
}

// Data from when every report was a row of its own: a start keeps only the rows that can still
// show, the rankings stay what they were, and reports go on.
TEST_F(GameFlowTest, DataWithEveryReportKeptStartsWithAFewRowsAndTheSameRankings) {
    ScoreBook book = ScoreBook::seeded();
    // Worked out before the restart, and used both to build the timestamps and to move the new
    // server's clock.
    const int64_t toNoon = millisToNoon(m_server->nowMillis());
    std::vector<std::pair<Session, int64_t>> players;
    for (int i = 0; i < 3; ++i) {
        Session s = visitor();
        players.emplace_back(s, std::stoll(s.uid));
        book.nicknames[players.back().second] = m_server->userPayload(s.uid)["user_info"]["nickname"];
    }
    // The noon that the restarted server will be at. Every inserted row is placed in the four days
    // leading up to it.
    const int64_t now = m_server->nowMillis() + toNoon;
    // The server is destroyed so the database can be written directly.
    m_server.reset();
    const std::filesystem::path folder = testenv::tempDir() / "server";
    {
        Database db(folder / "gameserver.sqlite3");
        // The index is dropped, which puts the database in the state older data is in, without it.
        // The start that follows must cope with that.
        db.exec("DROP INDEX IF EXISTS scores_by_account_day");
        // A single transaction for all 8000 inserts.
        Transaction t(db);
        ScoreDice dice;
        for (int day = 3; day >= 0; --day) {
            for (int i = 0; i < 2000; ++i) {
                // For each of days 3, 2, 1 and 0 before `now`, there are 2000 reports one second
                // apart, ending 1 s before that moment. On day 0 the last report comes 1 s before
                // noon.
                const int64_t at = now - day * 86400LL * 1000 - (2000 - i) * 1000;
                // Lengths from a short range, so that players tie and the first to reach one counts.
                const ScoreBook::Score s{players[dice.roll(3)].second,
                                         1 + dice.roll(2),
                                         5000 + dice.roll(40),
                                         dice.roll(30),
                                         serverDayAt(at),
                                         at};
                // The account is stored as its uid number minus 100000, so uid 100001 becomes
                // `account_id` 1.
                db.run("INSERT INTO scores(account_id, game_mode, length, kill, day, at) VALUES(?, ?, ?, ?, ?, ?)",
                       s.account - 100000, s.mode, s.length, s.kill, s.day, s.at);
                book.scores.push_back(s);
            }
        }
        t.commit();
    }
    Options options;
    options.dataDir = folder;
    // The server is built directly instead of through `startServer`, so its clock can be moved to
    // `now` before `start()`. That way the start's clearing of rows treats day 0 as today.
    m_server = std::make_unique<GameServer>(options);
    m_server->advanceClock(toNoon);
    // `start()` returns the port it listens on, and 0 on failure.
    ASSERT_NE(m_server->start(), 0);
    // A new client is needed, because the new server listens on a port of its own.
    m_client = std::make_unique<httplib::Client>("127.0.0.1", m_server->port());
    const std::string today = serverDayAt(now);
    // Makes sure the restarted server's day is the one the rows were placed around.
    ASSERT_EQ(serverDayAt(m_server->nowMillis()), today);
    EXPECT_EQ(ScoreBook::shown(post("top_list_v2/get_top_list", common()).data()), book.topLists());
    EXPECT_EQ(post("top_list_v2/get_best_today", common()).data(), book.bestOf(today));

    const Session& last = players.back().first;
    ASSERT_EQ(
        post("top_list_v2/update_score", as(last, {{"kill", "99"}, {"length", "9999"}, {"game_mode", "1"}})).code(),
        200);
    // The model records the new report at the server's current time, matching what the server
    // stores.
    book.scores.push_back({players.back().second, 1, 9999, 99, today, m_server->nowMillis()});
    EXPECT_EQ(ScoreBook::shown(post("top_list_v2/get_top_list", common()).data()), book.topLists());
    EXPECT_EQ(post("top_list_v2/get_best_today", common()).data(), book.bestOf(today));
    m_server.reset();
    // Even after 8000 old rows and a new report, no account and mode keeps more than 3 rows.
    EXPECT_LE(mostScoreRowsOfAnAccount(folder / "gameserver.sqlite3"), 3);
}

TEST_F(GameFlowTest, MailsAreListedReadAndClaimed) {
    Session s = visitor();
    Result list = post("inbox_api/get_mail_list", as(s, {{"public_mail_time", "0"}}));
    ASSERT_EQ(list.code(), 200);
    json publicMails = list.data()["public_mail"];
    ASSERT_GE(publicMails.size(), 3u);
    // The newest `add_time` among the public mails, which is used as the offset below.
    uint64_t newest = 0;
    json withCoins, withSkin, plain;
    for (const auto& m : publicMails) {
        EXPECT_EQ(m["mail_type"], 1);
        newest = std::max<uint64_t>(newest, m["add_time"]);
        for (const auto& a : m["attachment"]) {
            // When several mails match, the last one found is kept. One with coins, one with a
            // skin and one with no attachment are all needed.
            if (a["type"] == 1) withCoins = m;
            if (a["type"] == 3) withSkin = m;
        }
        if (m["attachment"].empty()) plain = m;
    }
    ASSERT_FALSE(withCoins.is_null() || withSkin.is_null() || plain.is_null());
    EXPECT_FALSE(withSkin["attachment"][0]["name"].get<std::string>().empty());
    // The skin attachment's picture must be served by this server.
    EXPECT_EQ(get(pathOf(withSkin["attachment"][0]["imgurl"])).status, 200);

    // Only mails newer than the offset come again.
    EXPECT_TRUE(post("inbox_api/get_mail_list", as(s, {{"public_mail_time", std::to_string(newest)}}))
                    .data()["public_mail"]
                    .empty());
    // The largest 64-bit unsigned value is still accepted as an offset and simply matches no mail.
    EXPECT_TRUE(post("inbox_api/get_mail_list", as(s, {{"public_mail_time", "18446744073709551615"}}))
                    .data()["public_mail"]
                    .empty());

    // The mail type and id are sent back as decimal strings. The id is read as unsigned 64-bit.
    auto claim = [&](const json& m) {
        return post("inbox_api/get_reward", as(s, {{"mail_type", std::to_string(m["mail_type"].get<int64_t>())},
                                                   {"mail_id", std::to_string(m["mail_id"].get<uint64_t>())}}));
    };
    const int64_t coinsBefore = *m_server->coins(s.uid);
    ASSERT_EQ(claim(withCoins).code(), 200);
    EXPECT_GT(*m_server->coins(s.uid), coinsBefore);
    // Claiming the same mail a second time is a conflict.
    EXPECT_EQ(claim(withCoins).code(), 409) << "claimed once only";
    ASSERT_EQ(claim(withSkin).code(), 200);
    // Skin 9 is off sale, as the buying test shows, but a mail can still give it.
    EXPECT_EQ(m_server->userPayload(s.uid)["skin"], json::array({1, 9})) << "a mailed skin is owned even off sale";
    // A mail without an attachment cannot be claimed.
    EXPECT_EQ(claim(plain).code(), 400);

    ASSERT_EQ(post("inbox_api/mark_read",
                   as(s, {{"mail_type", "1"}, {"mail_id", std::to_string(plain["mail_id"].get<uint64_t>())}}))
                  .code(),
              200);
    Result again = post("inbox_api/get_mail_list", as(s, {{"public_mail_time", "0"}}));
    // The coin mail and the skin mail were claimed and drop out. The plain mail was only read, so
    // it stays, marked read.
    ASSERT_EQ(again.data()["public_mail"].size(), publicMails.size() - 2) << "claimed public mails stay away";
    for (const auto& m : again.data()["public_mail"])
        if (m["mail_id"] == plain["mail_id"]) {
            EXPECT_EQ(m["have_read"], 1);
        }

    // User mails: a read plain one leaves the list, a claimed one too.
    uint64_t note = m_server->addUserMail(s.uid, "通知", "没有附件", json::array(), m_server->nowMillis());
    // The welcome mail is the first user mail in the list fetched above.
    const json welcome = again.data()["user_mail"][0];
    ASSERT_EQ(post("inbox_api/mark_read", as(s, {{"mail_type", "2"}, {"mail_id", std::to_string(note)}})).code(), 200);
    ASSERT_EQ(claim(welcome).code(), 200);
    // A read plain mail and a claimed one both leave the user list, and nothing else is left in
    // it.
    EXPECT_TRUE(post("inbox_api/get_mail_list", as(s, {{"public_mail_time", "0"}})).data()["user_mail"].empty());

    // Another account's mail is not found for this one.
    Session other = visitor();
    // A mail that belongs to the other account.
    uint64_t foreign = m_server->addUserMail(other.uid, "别人的", "", json::parse(R"([{"type":1,"coin":5}])"), 1);
    // Asking for it from this account looks like asking for a mail that does not exist.
    EXPECT_EQ(post("inbox_api/get_reward", as(s, {{"mail_type", "2"}, {"mail_id", std::to_string(foreign)}})).code(),
              404);
    // An id that no mail has.
    EXPECT_EQ(post("inbox_api/mark_read", as(s, {{"mail_type", "1"}, {"mail_id", "123456"}})).code(), 404);
}

TEST_F(GameFlowTest, ActivityCoinsAreClaimedOnce) {
    Session s = visitor();
    Result activity = post("activity_api/get_latest_activity", as(s));
    ASSERT_EQ(activity.code(), 200);
    const json& a = activity.data()["activity"];
    EXPECT_TRUE(a["id"].is_number());
    EXPECT_EQ(a["is_receive"], 0);
    EXPECT_EQ(get(pathOf(a["imgurl"])).status, 200);
    for (const char* key : {"title", "type", "btn_text", "coin"}) EXPECT_TRUE(a.contains(key)) << key;

    const std::string id = std::to_string(a["id"].get<int64_t>());
    Result claim = post("activity_api/get_coin", as(s, {{"act_id", id}}));
    ASSERT_EQ(claim.code(), 200);
    EXPECT_FALSE(claim.data()["text"].get<std::string>().empty());
    // A new account's 200 coins plus the activity's reward.
    EXPECT_EQ(m_server->coins(s.uid), 200 + a["coin"].get<int64_t>());
    // The same activity cannot be claimed a second time.
    EXPECT_EQ(post("activity_api/get_coin", as(s, {{"act_id", id}})).code(), 409);
    // The activity now shows that it has been received.
    EXPECT_EQ(post("activity_api/get_latest_activity", as(s)).data()["activity"]["is_receive"], 1);
    // An activity id that does not exist.
    EXPECT_EQ(post("activity_api/get_coin", as(s, {{"act_id", "999"}})).code(), 404);
}

TEST_F(GameFlowTest, ShareInfoKeepsTheAccountsOwnCode) {
    Session s = visitor();
    Result first = post("share_api/get_share_info", as(s));
    ASSERT_EQ(first.code(), 200);
    const std::string code = first.data()["share_code"];
    // The share code is 8 characters long and appears inside the share link.
    EXPECT_EQ(code.size(), 8u);
    EXPECT_EQ(first.data()["today_reward"], 0);
    EXPECT_EQ(first.data()["total_reward"], 0);
    EXPECT_NE(first.data()["share_link"].get<std::string>().find(code), std::string::npos);

    // Adds 30 coins of share reward directly through the server, so both counters should read 30.
    ASSERT_TRUE(m_server->addShareReward(s.uid, 30));
    Result second = post("share_api/get_share_info", as(s, {{"share_code", code}}));
    EXPECT_EQ(second.data()["share_code"], code);
    EXPECT_EQ(second.data()["today_reward"], 30);
    EXPECT_EQ(second.data()["total_reward"], 30);
    // Sending someone else's code does not change the account's own code.
    EXPECT_EQ(post("share_api/get_share_info", as(s, {{"share_code", "SOMEONE"}})).data()["share_code"], code);
    // Each account gets its own code.
    EXPECT_NE(post("share_api/get_share_info", as(visitor())).data()["share_code"], code);
}

TEST_F(GameFlowTest, UploadGrantStoresAFileAndServesItBack) {
    Session s = visitor();
    Result grant = post("config/get_upload_token", as(s, {{"bucket", "tarnel"}}));
    ASSERT_EQ(grant.code(), 200) << grant.body;
    const std::string token = grant.data()["token"], domain = grant.data()["domain"];
    EXPECT_EQ(domain, m_server->baseUrl() + "files/");
    // Only the `tarnel` bucket is granted.
    EXPECT_EQ(post("config/get_upload_token", as(s, {{"bucket", "other"}})).code(), 400);

    // A body that starts with JPEG's start-of-image marker, so the server can treat it as a JPEG.
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(5000, '\x42');
    auto upload = [&](const std::string& withToken) {
        // The client's file name tries to climb directories. The key handed back must not depend
        // on it.
        httplib::MultipartFormDataItems items = {{"token", withToken, "", ""},
                                                 {"file", jpeg, "../../etc/passwd", "image/jpeg"}};
        return m_client->Post("/upload", items);
    };
    auto res = upload(token);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const std::string key = platform::jsonutil::parse(res->body).value()["key"];
    // The stored key contains no slash at all.
    EXPECT_EQ(key.find('/'), std::string::npos) << "the client's file name never becomes the stored name";
    EXPECT_EQ(key.substr(key.size() - 4), ".jpg");

    Result back = get(pathOf(domain + key));
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.contentType, "image/jpeg");
    EXPECT_EQ(back.body, jpeg);
    // The ranking screen asks for a thumbnail with a query; the file is served the same.
    EXPECT_EQ(get(pathOf(domain + key) + "?imageView2/1/w/52/h/52").body, jpeg);

    auto reused = upload(token);
    ASSERT_TRUE(reused);
    // A token works for one upload only.
    EXPECT_EQ(reused->status, 401) << "a grant serves once";
    // A token the server never issued.
    auto forged = upload("0123456789abcdef");
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 401);

    Result late = post("config/get_upload_token", as(s, {{"bucket", "tarnel"}}));
    // Two hours pass after the token was issued, which is past its one-hour lifetime.
    m_server->advanceClock(2LL * 3600 * 1000);
    auto expired = upload(late.data()["token"]);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 401) << "a grant lasts an hour";
}

// The server takes every file the client sends, and a larger one gets a reply the client can read.
TEST_F(GameFlowTest, UploadLimitIsTheClientsAndARefusalIsAnEnvelope) {
    Session s = visitor();
    // The server's limit must be exactly the upload client's own largest file.
    constexpr size_t limit = platform::net::UploadClient::kMaxFileBytes;
    struct Case {
        const char* what;
        size_t bytes;
        int status;
    };
    // At the limit, one byte over it, and a megabyte over it.
    const Case cases[] = {
        {"the client's largest file", limit, 200},
        {"one byte more", limit + 1, 413},
        {"a body above the library's limit", limit + 1024 * 1024, 413},
    };
    for (const auto& c : cases) {
        const std::string token = post("config/get_upload_token", as(s, {{"bucket", "tarnel"}})).data()["token"];
        std::string file(c.bytes, '\x42');
        // Only the first four bytes are changed to the JPEG marker, so the file's size stays
        // exactly `bytes`.
        file.replace(0, 4, "\xFF\xD8\xFF\xE0");
        httplib::MultipartFormDataItems items = {{"token", token, "", ""}, {"file", file, "a.jpg", "image/jpeg"}};
        auto res = m_client->Post("/upload", items);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
        json reply = platform::jsonutil::parse(res->body).value_or(json());
        if (c.status == 200) {
            EXPECT_TRUE(reply.contains("key")) << c.what;
        } else {
            // A refused upload still gets the same JSON envelope the API uses, with a code of 413
            // and the message in both `message` and `error`.
            EXPECT_EQ(reply.value("code", 0), 413) << c.what << ": " << res->body;
            EXPECT_EQ(reply.value("message", ""), "请求内容过大") << c.what;
            EXPECT_EQ(reply.value("error", ""), "请求内容过大") << c.what;
        }
    }
}

// A process killed while it wrote an upload leaves the file's temporary copy behind; the server
// removes such leftovers when it starts, and nothing else.
TEST_F(GameFlowTest, AStartRemovesTheTemporaryFilesOfUploadsItWasKilledIn) {
    Session s = visitor();
    const std::string token = post("config/get_upload_token", as(s, {{"bucket", "tarnel"}})).data()["token"];
    httplib::MultipartFormDataItems items = {{"token", token, "", ""}, {"file", "\x89PNG kept", "a.png", "image/png"}};
    auto res = m_client->Post("/upload", items);
    ASSERT_TRUE(res && res->status == 200);
    const std::string key = platform::jsonutil::parse(res->body).value()["key"];
    // The server is stopped so the leftover files can be planted before the next start.
    m_server->stop();

    // A process that has ended, as one killed during the write has.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::filesystem::path files = testenv::tempDir() / "server" / "files";
    // Temporary files are named `<key>.tmp-<pid>-<n>`. The pid decides whether the writer is still
    // alive.
    const std::string name = "0123456789abcdef0123456789abcdef.jpg.tmp-";
    const auto leftover = files / (name + std::to_string(ended) + "-42");
    // A write still under way in a live process (this one) keeps its file.
    const auto running = files / (name + std::to_string(::getpid()) + "-7");
    // Both files are written through the platform's atomic write, which makes them complete files
    // rather than partial ones.
    for (const auto& file : {leftover, running}) ASSERT_TRUE(platform::writeFileAtomically(file, "partial"));

    Options options;
    options.dataDir = testenv::tempDir() / "server";
    // Starting again is when the dead writer's file gets removed.
    startServer(options);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(running));
    // An upload that finished before the stop is served unchanged.
    EXPECT_EQ(get("/files/" + key).body, "\x89PNG kept") << "finished uploads stay";
}

// An account keeps the uploads its profile uses: the avatar, and the last one it took (which
// the game offers again after a skin's picture); a replaced one goes as soon as the change is
// made, unless another account shows it. An upload nothing refers to goes once a token's
// lifetime has passed (as tokens are asked for, or at a start); a younger one stays, as it may
// be the avatar about to be set.
TEST_F(GameFlowTest, UploadsStayWhileSomethingRefersToThem) {
    const Session s = visitor(), other = visitor();
    auto upload = [&](const Session& who) {
        const std::string token = post("config/get_upload_token", as(who, {{"bucket", "tarnel"}})).data()["token"];
        auto res = m_client->Post(
            "/upload",
            httplib::MultipartFormDataItems{{"token", token, "", ""}, {"file", "\x89PNG pic", "a.png", "image/png"}});
        EXPECT_TRUE(res && res->status == 200);
        return res ? platform::jsonutil::parse(res->body).value_or(json()).value("key", "") : "";
    };
    auto setAvatar = [&](const Session& who, const std::string& url) {
        EXPECT_EQ(post("user_api/update_user_info", as(who, {{"headimgurl", url}})).code(), 200) << url;
    };
    const std::string files = m_server->baseUrl() + "files/";
    auto stored = [&](const std::string& key) { return get("/files/" + key).status == 200; };
    // Three uploads by `s`, and one by `other` that nothing will ever refer to.
    const std::string first = upload(s), second = upload(s), shared = upload(s), unused = upload(other);
    setAvatar(s, files + first);
    setAvatar(s, files + second);
    // `second` replaced `first` as the avatar, and `first` is neither the last upload taken nor
    // anyone's avatar, so it is gone.
    EXPECT_FALSE(stored(first)) << "replaced by another upload";
    // The avatar is now a skin picture, but `second` stays as the account's last upload taken.
    setAvatar(s, m_server->baseUrl() + "res/skin2_avatar.png");
    EXPECT_TRUE(stored(second)) << "the last one taken, to be taken again";
    setAvatar(s, files + second);
    setAvatar(other, files + shared);
    setAvatar(s, files + shared);
    // `shared` is now both the avatar and the last upload `s` took, so `second` has lost both
    // references.
    EXPECT_FALSE(stored(second));
    const std::string third = upload(s);
    setAvatar(s, files + third);
    // `third` replaced `shared` for `s`, but `other` still shows `shared`.
    EXPECT_TRUE(stored(shared)) << "another account shows it";

    m_server->advanceClock(2LL * 3600 * 1000);
    // Asking for a token here clears old uploads. `unused` is more than an hour old and has no
    // reference, so it goes, while the new `young` stays.
    const std::string young = upload(other);
    EXPECT_FALSE(stored(unused)) << "nothing refers to it, and its token has expired";
    EXPECT_TRUE(stored(young));

    // Two hours pass while the server is down; a file that no upload names is left in its folder.
    m_server.reset();
    const std::filesystem::path folder = testenv::tempDir() / "server";
    {
        Database db(folder / "gameserver.sqlite3");
        // Every upload becomes four hours older, past a token's lifetime.
        db.exec("UPDATE uploads SET created_at = created_at - 4 * 3600 * 1000");
    }
    // A file with an upload's shape of name that no upload row names.
    ASSERT_TRUE(platform::writeFileAtomically(folder / "files" / "0123456789abcdef0123456789abcdef.png", "stray"));
    Options options;
    options.dataDir = folder;
    // This start clears: `young` is now old and unreferenced.
    startServer(options);
    EXPECT_FALSE(stored(young));
    EXPECT_TRUE(stored(shared)) << "still the other account's avatar";
    EXPECT_TRUE(stored(third));
    std::error_code ec;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "files", ec))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> used = {shared, third};
    std::sort(used.begin(), used.end());
    // Exactly `shared` and `third` are left on disk, so the stray file was removed too.
    EXPECT_EQ(left, used) << "only the files something refers to are on disk";
}

// Data from before uploads were kept by what refers to them: the avatars it shows are found and
// kept through the first start's clearing.
TEST_F(GameFlowTest, DataFromBeforeKeepsTheUploadsItsAvatarsShow) {
    const Session s = visitor();
    const std::string token = post("config/get_upload_token", as(s, {{"bucket", "tarnel"}})).data()["token"];
    auto res = m_client->Post("/upload", httplib::MultipartFormDataItems{
                                             {"token", token, "", ""}, {"file", "\x89PNG pic", "a.png", "image/png"}});
    ASSERT_TRUE(res && res->status == 200);
    const std::string key = platform::jsonutil::parse(res->body).value()["key"];
    const std::string url = m_server->baseUrl() + "files/" + key;
    ASSERT_EQ(post("user_api/update_user_info", as(s, {{"headimgurl", url}})).code(), 200);
    m_server.reset();
    const std::filesystem::path folder = testenv::tempDir() / "server";
    {
        Database db(folder / "gameserver.sqlite3");
        // The two columns and their indexes are removed, and every upload is aged past a token's
        // lifetime. The start that follows must find from the avatar URL that the file is still in
        // use.
        db.exec(
            "DROP INDEX accounts_by_avatar_upload; DROP INDEX accounts_by_album_upload; "
            "ALTER TABLE accounts DROP COLUMN avatar_upload; ALTER TABLE accounts DROP COLUMN album_upload; "
            "UPDATE uploads SET created_at = created_at - 4 * 3600 * 1000");
    }
    Options options;
    options.dataDir = folder;
    startServer(options);
    // The avatar's file survives the start's clearing, and the account still shows it.
    EXPECT_EQ(get("/files/" + key).status, 200);
    EXPECT_EQ(m_server->userPayload(s.uid)["user_info"]["avatar"], url);
}

TEST_F(GameFlowTest, ASecondLoginElsewhereMakesTheOldSidStale) {
    // Device A signs in with QQ as a new platform account and binds, keeping the visitor's data.
    Session a = visitor();
    ASSERT_TRUE(m_server->setCoins(a.uid, 1000));
    // A QQ id the server has never seen is answered without a uid.
    Result unknown = post("login_api/qq_login", as(a, {{"qq_uid", "QQ-42"}, {"access_token", "tok"}}));
    ASSERT_EQ(unknown.code(), 200);
    EXPECT_FALSE(unknown.data()["user_info"].contains("uid")) << "an unknown platform account asks for a bind";
    Result bound = post("login_api/bind", as(a, {{"inherit", "1"}}));
    ASSERT_EQ(bound.code(), 200) << bound.body;
    EXPECT_EQ(bound.data()["login_type"], 2);
    EXPECT_EQ(bound.data()["user_info"]["uid"], a.uid) << "inheriting keeps the visitor's account";
    // 1000 coins set above plus 50 for the bind.
    EXPECT_EQ(bound.data()["user_info"]["coin"], 1050) << "binding rewards 50 coins";
    Session qqOnA{a.uid, bound.data()["sid"]};
    // The bind issued a new sid and the visitor's one stopped working.
    EXPECT_EQ(post("user_api/get_user_info", as(a)).code(), 401) << "the visitor's sid ended with the bind";
    EXPECT_EQ(post("user_api/get_user_info", as(qqOnA)).code(), 200);

    // Device B logs in to the same QQ account: A's sid is no longer the latest.
    Session b = visitor();
    // Logging in again from another visitor session finds the bound account.
    Result known = post("login_api/qq_login", as(b, {{"qq_uid", "QQ-42"}, {"access_token", "tok2"}}));
    ASSERT_EQ(known.code(), 200);
    EXPECT_EQ(known.data()["user_info"]["uid"], a.uid);
    Session qqOnB{a.uid, known.data()["sid"]};
    EXPECT_NE(qqOnB.sid, qqOnA.sid);

    for (const char* path : {"user_api/get_user_info", "inbox_api/get_mail_list", "skin_api/get_user_skin"}) {
        // `public_mail_time` is sent on every path. It does no harm where it isn't needed and
        // satisfies the mail list, so each one fails for the stale sid alone.
        Result stale = post(path, as(qqOnA, {{"public_mail_time", "0"}}));
        EXPECT_EQ(stale.code(), 401) << path;
        EXPECT_FALSE(stale.message().empty());
    }
    EXPECT_EQ(post("user_api/get_user_info", as(qqOnB)).code(), 200);

    // An account this server never issued answers the same way, so the client falls back to a visitor.
    EXPECT_EQ(post("user_api/get_user_info", as(Session{"999999", "nope"})).code(), 401);
}

TEST_F(GameFlowTest, BindWithoutInheritingStartsAFreshAccount) {
    Session v = visitor();
    ASSERT_TRUE(m_server->setCoins(v.uid, 1000));
    // A bind with no platform login before it is refused.
    EXPECT_EQ(post("login_api/bind", as(v, {{"inherit", "0"}})).code(), 400) << "nothing to bind yet";
    ASSERT_EQ(
        post("login_api/wechat_login", as(v, {{"openid", "WX-7"}, {"access_token", "t"}, {"code", "xxx"}})).code(),
        200);
    Result bound = post("login_api/bind", as(v, {{"inherit", "0"}}));
    ASSERT_EQ(bound.code(), 200) << bound.body;
    EXPECT_EQ(bound.data()["login_type"], 3);
    // Without inheriting, the bind makes a new account instead of keeping the visitor's.
    EXPECT_NE(bound.data()["user_info"]["uid"], v.uid);
    // 250 matches a new account's 200 plus the 50 a bind gives in the test above.
    EXPECT_EQ(bound.data()["user_info"]["coin"], 250);
    EXPECT_EQ(m_server->coins(v.uid), 1000) << "the visitor's data stays where it was";

    // The WeChat account is known from now on.
    Session other = visitor();
    Result again =
        post("login_api/wechat_login", as(other, {{"openid", "WX-7"}, {"access_token", "t"}, {"code", "xxx"}}));
    EXPECT_EQ(again.data()["user_info"]["uid"], bound.data()["user_info"]["uid"]);
    // A QQ login without `access_token` is refused.
    EXPECT_EQ(post("login_api/qq_login", as(other, {{"qq_uid", "QQ-1"}})).code(), 400) << "access_token is required";
}

TEST_F(GameFlowTest, LogoutHandsOverANewVisitor) {
    Session s = visitor();
    Result out = post("login_api/logout", as(s));
    ASSERT_EQ(out.code(), 200);
    EXPECT_EQ(out.data()["login_type"], 1);
    EXPECT_NE(out.data()["user_info"]["uid"], s.uid);
    // After logging out, the old session is refused.
    EXPECT_EQ(post("user_api/get_user_info", as(s)).code(), 401);
    // The logged-out account keeps no sid.
    EXPECT_EQ(m_server->sidOf(s.uid), "");
    Session next{out.data()["user_info"]["uid"], out.data()["sid"]};
    // The visitor account handed over at logout works right away.
    EXPECT_EQ(post("user_api/get_user_info", as(next)).code(), 200);
}

}  // namespace
}  // namespace gameserver::testing
