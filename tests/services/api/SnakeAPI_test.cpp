/*
 * Exercises SnakeAPI against a local game server fixture: each call reports through an Outcome,
 * the test waits for it, then inspects the request the server last saw on that path. A table of
 * endpoints pairs each call with its path, the parameters it adds itself and whether it carries
 * the account's uid and sid. The first two tests walk that table, once after logging in and once
 * with no account. The other tests cover parameter sets built entry by entry, a launch with only a
 * stored account, and storing today's best before the caller sees it.
 */
#include "services/api/SnakeAPI.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "services/models/RankTodayBestItem.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "tests/support/services/GameServerFixture.h"

using nettest::GameServerTest;
using nettest::Outcome;
using nettest::runFor;
using nlohmann::json;

namespace {

using Call = std::function<void(Outcome&)>;

// The best-today call hands its success callback an item rather than json, so this wrapper drops
// the item and reports an empty json as success, letting the call fit the Call shape the table
// uses.
Call bestToday() {
    return [](Outcome& o) {
        SnakeAPI::topListApiGetBestTodaySuccess(
            [&o](const std::shared_ptr<RankTodayBestItem>&) { o.success()(json()); }, o.failure());
    };
}

// One operation, the path it posts to and the parameters it puts in itself.
struct Endpoint {
    // Path the request is posted to; it is also the key for server->lastRequest and for the skip
    // list in the no-account test.
    std::string path;
    Call call;
    std::map<std::string, std::string> params;  // besides "uid", "sid" and the common ones
    // True when the request must carry the logged-in account's uid and sid. The no-account test
    // runs only these entries, minus three whose sets are built entry by entry.
    bool sendsAccount;
};

// Each params map holds the string forms the server receives. For example, the bool false for
// inherit arrives as "0", and the json numbers 25 and 2 arrive as "25" and "2".
std::vector<Endpoint> endpoints() {
    using S = SnakeAPI;
    return {
        {"config/config_v3_ios", [](Outcome& o) { S::configApiConfigIOSSuccess(o.success(), o.failure()); }, {}, false},
        {"config/get_upload_token",
         [](Outcome& o) { S::configApiGetUploadTokenWithBucket("tarnel", o.success(), o.failure()); },
         {{"bucket", "tarnel"}},
         true},
        {"config/get_share_qr_code_url",
         [](Outcome& o) { S::configApiGetShareQrCodeUrlSuccess(o.success(), o.failure()); },
         {},
         false},
        {"login_api/visitor_login",
         [](Outcome& o) { S::loginApiVisitorLoginSuccess(o.success(), o.failure()); },
         {},
         false},
        {"login_api/qq_login",
         [](Outcome& o) { S::loginApiQQLoginWithQqUid("qq-7", "qq-token", o.success(), o.failure()); },
         {{"qq_uid", "qq-7"}, {"access_token", "qq-token"}},
         true},
        {"login_api/wechat_login",
         [](Outcome& o) { S::loginApiWechatLoginWithOpenId("wx-union-7", "wx-token", o.success(), o.failure()); },
         {{"openid", "wx-union-7"}, {"access_token", "wx-token"}, {"code", "xxx"}},
         true},
        {"login_api/bind",
         [](Outcome& o) { S::loginApiBindInherit(false, o.success(), o.failure()); },
         {{"inherit", "0"}},
         true},
        {"login_api/logout", [](Outcome& o) { S::loginApiLogoutSuccess(o.success(), o.failure()); }, {}, true},
        {"user_api/update_user_info",
         [](Outcome& o) {
             // The values are json numbers, and the expected params below are their decimal
             // strings.
             S::userApiUpdateUserInfoWithDict({{"age", 25}, {"gender", 2}}, o.success(), o.failure());
         },
         {{"age", "25"}, {"gender", "2"}},
         true},
        {"user_api/get_user_info",
         [](Outcome& o) { S::userApiGetUserInfoSuccess(o.success(), o.failure()); },
         {},
         true},
        {"skin_api/buy_skin",
         [](Outcome& o) { S::skinApiBuySkinWithSkinId(2, o.success(), o.failure()); },
         {{"skin_id", "2"}},
         true},
        {"skin_api/get_user_skin",
         [](Outcome& o) { S::skinApiGetUserSkinSuccess(o.success(), o.failure()); },
         {},
         true},
        {"top_list_v2/update_score",
         [](Outcome& o) { S::topListApiScoreWithLength(120, 3, 2, o.success(), o.failure()); },
         {{"length", "120"}, {"kill", "3"}, {"game_mode", "2"}},
         true},
        {"top_list_v2/get_top_list",
         [](Outcome& o) { S::topListApiTopListSuccess(o.success(), o.failure()); },
         {},
         false},
        {"top_list_v2/get_best_today", bestToday(), {}, false},
        {"share_api/get_share_info",
         [](Outcome& o) { S::shareApiGetShareInfoSuccess(o.success(), o.failure()); },
         {},
         true},
        {"activity_api/get_latest_activity",
         [](Outcome& o) { S::activityApiGetLatestActivitySuccess(o.success(), o.failure()); },
         {},
         true},
        {"activity_api/get_coin",
         [](Outcome& o) { S::activityApiGetCoinWithActivityId("act-1", o.success(), o.failure()); },
         {{"act_id", "act-1"}},
         true},
        // Offsets and ids beyond 32 bits travel in full, in the body and in the signature.
        {"inbox_api/get_mail_list",
         [](Outcome& o) { S::inboxApiGetMailListWithOffset(5000000000123u, o.success(), o.failure()); },
         {{"public_mail_time", "5000000000123"}},
         true},
        {"inbox_api/mark_read",
         [](Outcome& o) { S::inboxApiMarkReadWithMailType(2, 4294967303u, o.success(), o.failure()); },
         {{"mail_type", "2"}, {"mail_id", "4294967303"}},
         true},
        {"inbox_api/get_reward",
         [](Outcome& o) { S::inboxApiGetRewardWithMailType(1, 9, o.success(), o.failure()); },
         {{"mail_type", "1"}, {"mail_id", "9"}},
         true},
    };
}

// Every request is expected to carry these keys whatever the endpoint; snake_sign holds the
// signature the server verifies.
const std::set<std::string> kCommonKeys{"version", "platform", "market", "push_channel", "push_id", "snake_sign"};

// Keeps only the keys, so the whole key set can be compared and a stray extra key shows up, which
// per-key value checks would miss.
std::set<std::string> keysOf(const gameserver::Params& params) {
    std::set<std::string> keys;
    for (const auto& [k, v] : params) keys.insert(k);
    return keys;
}

}  // namespace

TEST_F(GameServerTest, EveryEndpointSendsItsParameterSetSigned) {
    // Logs in again for each endpoint, so a logout earlier in the list does not leave the next
    // call without an account, and uid and sid always match the current session.
    for (const auto& e : endpoints()) {
        std::string uid = loginVisitor();
        std::string sid = AccountManager::currentUser()->sid();
        Outcome o;
        e.call(o);
        ASSERT_TRUE(o.wait()) << e.path;
        // Callbacks are expected on the main thread whichever endpoint was called.
        EXPECT_TRUE(o.onMainThread);
        // The server verified the signature (a bad one is refused with 403).
        EXPECT_FALSE(o.failures && o.error.code == 403) << e.path << ": " << o.error.description;
        // Rules out the local error range from 1000 up, which includes the no-account error
        // (1001).
        EXPECT_FALSE(o.failures && o.error.code >= 1000) << e.path << ": " << o.error.description;

        auto seen = server->lastRequest(e.path);
        ASSERT_TRUE(seen) << e.path;
        // The expected set is the common keys, plus the endpoint's own, plus uid and sid for
        // account endpoints. Equality with the seen keys below then proves nothing else was sent.
        std::set<std::string> expectedKeys = kCommonKeys;
        for (const auto& [k, v] : e.params) {
            expectedKeys.insert(k);
            EXPECT_EQ(seen->params[k], v) << e.path << " " << k;
        }
        if (e.sendsAccount) {
            expectedKeys.insert({"uid", "sid"});
            EXPECT_EQ(seen->params["uid"], uid) << e.path;
            EXPECT_EQ(seen->params["sid"], sid) << e.path;
        }
        EXPECT_EQ(keysOf(seen->params), expectedKeys) << e.path;
    }
}

// No login happens here, so account endpoints have no uid or sid. The three skipped paths still
// send their requests and are checked in the next test instead.
TEST_F(GameServerTest, FixedSetsWithoutAnAccountFailWithoutSending) {
    // The request count is taken before the loop and must be unchanged at the end, showing that no
    // request left.
    int64_t before = server->requestCount();
    for (const auto& e : endpoints()) {
        if (!e.sendsAccount || e.path == "user_api/update_user_info" || e.path == "top_list_v2/update_score" ||
            e.path == "share_api/get_share_info")
            continue;
        Outcome o;
        e.call(o);
        // The failure must not be delivered inside the call itself; it is expected later, from the
        // main queue.
        EXPECT_FALSE(o.done()) << e.path << ": the failure arrives later, on the main queue";
        ASSERT_TRUE(o.wait()) << e.path;
        EXPECT_EQ(o.successes, 0) << e.path;
        // Every refused call gets the same error value, with code 1001 in its fixed domain.
        EXPECT_EQ(o.error, SnakeAPI::noAccountError()) << e.path;
        EXPECT_EQ(o.error.domain, "com.orvane.coiltrek");
        EXPECT_EQ(o.error.code, 1001);
    }
    EXPECT_EQ(server->requestCount(), before);
}

TEST_F(GameServerTest, EntryByEntrySetsLeaveAbsentValuesOut) {
    // No account: the score report goes without "uid" and "sid".
    Outcome score;
    // With no account the score report still goes out, unlike the fixed sets, but uid and sid are
    // left out.
    SnakeAPI::topListApiScoreWithLength(10, 0, 1, score.success(), score.failure());
    ASSERT_TRUE(score.wait());
    auto seen = server->lastRequest("top_list_v2/update_score");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->params.count("uid"), 0u);
    EXPECT_EQ(seen->params.count("sid"), 0u);
    EXPECT_EQ(seen->params["game_mode"], "1");

    // Logs in so the remaining calls have an account.
    std::string uid = loginVisitor();
    std::string sid = AccountManager::currentUser()->sid();

    // An empty change set sends nothing and never calls back.
    int64_t before = server->requestCount();
    Outcome nothing;
    SnakeAPI::userApiUpdateUserInfoWithDict(json::object(), nothing.success(), nothing.failure());
    // A null json counts as no changes, just like an empty object.
    SnakeAPI::userApiUpdateUserInfoWithDict(nullptr, nothing.success(), nothing.failure());
    // Runs the loop for 0.1 s so that a late callback or request would have time to show.
    runFor(0.1);
    EXPECT_FALSE(nothing.done());
    EXPECT_EQ(server->requestCount(), before);

    // A push id of the caller's own is kept; "uid" and "sid" are the account's.
    Outcome push;
    // The caller's push_id replaces the common one, while the caller's uid is overridden by the
    // account's.
    SnakeAPI::userApiUpdateUserInfoWithDict({{"push_id", "push-from-update"}, {"uid", "someone-else"}}, push.success(),
                                            push.failure());
    ASSERT_TRUE(push.wait());
    EXPECT_EQ(push.successes, 1) << push.error.description;
    seen = server->lastRequest("user_api/update_user_info");
    EXPECT_EQ(seen->params["push_id"], "push-from-update");
    EXPECT_EQ(seen->params["uid"], uid);
    EXPECT_EQ(seen->params["sid"], sid);

    // The share code goes back to the server only once one is stored for the account.
    Outcome first;
    SnakeAPI::shareApiGetShareInfoSuccess(first.success(), first.failure());
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(server->lastRequest("share_api/get_share_info")->params.count("share_code"), 0u);
    // Stores a share code under the account's uid; the next call is expected to send it as
    // share_code.
    PrefUtils::setPrefWithKey(SHARE_CODE_KEY, "code-77", uid);
    Outcome second;
    SnakeAPI::shareApiGetShareInfoSuccess(second.success(), second.failure());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(server->lastRequest("share_api/get_share_info")->params["share_code"], "code-77");
    // A stored code the server could not read (an earlier version stored any) is dropped, not sent.
    for (const std::string& bad : {std::string(9000, 'C'), std::string("AB\0CD", 5)}) {
        PrefUtils::setPrefWithKey(SHARE_CODE_KEY, bad, uid);
        Outcome third;
        SnakeAPI::shareApiGetShareInfoSuccess(third.success(), third.failure());
        ASSERT_TRUE(third.wait());
        EXPECT_EQ(third.successes, 1) << third.error.description;
        EXPECT_EQ(server->lastRequest("share_api/get_share_info")->params.count("share_code"), 0u);
        EXPECT_FALSE(PrefUtils::prefForKey(SHARE_CODE_KEY, uid));
    }
}

TEST_F(GameServerTest, UserInfoAtLaunchSendsTheStoredAccount) {
    std::string uid = loginVisitor();
    std::string sid = AccountManager::currentUser()->sid();
    // Clears the installed user, then writes uid and sid only to prefs, as a previous launch would
    // have left them; the call must pick the account up from there.
    AccountManager::resetForTesting();  // a new launch: nothing installed yet
    PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, uid);
    PrefUtils::setPrefWithKey(USER_SID_KEY, sid);
    ASSERT_EQ(AccountManager::currentUser(), nullptr);

    Outcome o;
    SnakeAPI::userApiGetUserInfoSuccess(o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    EXPECT_EQ(o.successes, 1) << o.error.description;
    auto seen = server->lastRequest("user_api/get_user_info");
    EXPECT_EQ(seen->params["uid"], uid);
    EXPECT_EQ(seen->params["sid"], sid);
    // The response data must be accepted as a user dictionary.
    EXPECT_TRUE(AccountManager::setUserWithDict(o.data, false));
}

TEST_F(GameServerTest, TodaysBestIsStoredBeforeTheCallerSeesIt) {
    loginVisitor();
    std::string nickname = AccountManager::currentUser()->nickName();
    // Mode 2 feeds the limit board (300) and mode 1 the infinite board (200), as the expectations
    // below read.
    for (auto [length, mode] : {std::pair{300, 2}, std::pair{200, 1}}) {
        Outcome o;
        SnakeAPI::topListApiScoreWithLength(length, 1, mode, o.success(), o.failure());
        ASSERT_TRUE(o.wait());
        ASSERT_EQ(o.successes, 1) << o.error.description;
    }

    std::shared_ptr<RankTodayBestItem> received;
    Outcome o;
    SnakeAPI::topListApiGetBestTodaySuccess(
        [&](const std::shared_ptr<RankTodayBestItem>& item) {
            received = item;
            o.success()(json());
        },
        o.failure());
    ASSERT_TRUE(o.wait());
    ASSERT_TRUE(received) << o.error.description;
    EXPECT_EQ(received->limitBestScore(), 300);
    EXPECT_EQ(received->infiniteBestScore(), 200);
    EXPECT_EQ(received->limitBestName(), nickname);
    // The stored copy must already match by the time the callback has run.
    auto stored = RankTodayBestItem::bestItemToday();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->limitBestScore(), 300);
    EXPECT_EQ(stored->infiniteBestName(), nickname);

    // A failed request leaves the stored values as they were.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Http500);
    Outcome failed;
    SnakeAPI::topListApiGetBestTodaySuccess([&](const auto&) { failed.success()(json()); }, failed.failure());
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.failures, 1);
    EXPECT_EQ(RankTodayBestItem::bestItemToday()->limitBestScore(), 300);
}
