// The daily activity: its coins can be claimed once per account and server-local day.
#include <gtest/gtest.h>

#include "tests/tools/gameserver/ServerFixture.h"
#include "tools/gameserver/Database.h"

namespace gameserver::testing {
namespace {

// More than a day, even across a change to or from summer time.
constexpr int64_t kNextDay = 26LL * 3600 * 1000;

class ActivityClaim : public ServerFixture {
protected:
    std::string activityId(const Session& s) {
        Result r = post("activity_api/get_latest_activity", as(s));
        EXPECT_EQ(r.code(), 200) << r.body;
        return std::to_string(r.data()["activity"].value("id", int64_t(0)));
    }
    int64_t received(const Session& s) {
        return post("activity_api/get_latest_activity", as(s)).data()["activity"].value("is_receive", int64_t(-1));
    }
};

TEST_F(ActivityClaim, PaysOncePerAccountAndDay) {
    Session s = visitor();
    Session other = visitor();
    const std::string id = activityId(s);
    const int64_t start = *m_server->coins(s.uid);
    for (int day = 0; day < 3; ++day) {
        EXPECT_EQ(received(s), 0) << "day " << day;
        ASSERT_EQ(post("activity_api/get_coin", as(s, {{"act_id", id}})).code(), 200) << "day " << day;
        EXPECT_EQ(received(s), 1);
        Result again = post("activity_api/get_coin", as(s, {{"act_id", id}}));
        EXPECT_EQ(again.code(), 409);
        EXPECT_EQ(again.message(), "您今天已经领取过该活动的金币");
        EXPECT_EQ(*m_server->coins(s.uid), start + 100 * (day + 1)) << "paid once on day " << day;
        m_server->advanceClock(kNextDay);
    }
    EXPECT_EQ(received(other), 0) << "another account's claims are its own";
    EXPECT_EQ(post("activity_api/get_coin", as(other, {{"act_id", id}})).code(), 200);
}

// The server's day can go back: its clock is set back, or its time zone moves west across
// midnight (UTC+14 to UTC-12 and back is a day back and a day forward). A day once claimed stays
// claimed, and so does every day before it.
TEST_F(ActivityClaim, ADayThatComesBackIsNotPaidAgain) {
    Session s = visitor();
    const std::string id = activityId(s);
    const int64_t start = *m_server->coins(s.uid);
    ASSERT_EQ(post("activity_api/get_coin", as(s, {{"act_id", id}})).code(), 200);
    struct Step {
        int64_t move;  // of the server's clock, before the claim
        int64_t code;
    };
    const Step steps[] = {
        {-kNextDay, 409},      // the day before the claimed one
        {kNextDay, 409},       // the claimed day again
        {-2 * kNextDay, 409},  // further back
        {3 * kNextDay, 200},   // the day after the claimed one: a new day
        {-kNextDay, 409},
    };
    int64_t paid = 1;
    for (const Step& step : steps) {
        m_server->advanceClock(step.move);
        SCOPED_TRACE(step.move);
        EXPECT_EQ(received(s), step.code == 409 ? 1 : 0) << "the activity shows whether it can be claimed";
        EXPECT_EQ(post("activity_api/get_coin", as(s, {{"act_id", id}})).code(), step.code);
        paid += step.code == 200;
    }
    EXPECT_EQ(*m_server->coins(s.uid), start + 100 * paid);
}

TEST_F(ActivityClaim, DataFromBeforeDailyClaimsStillOpensAndClaims) {
    Session s = visitor();
    const std::string id = activityId(s);
    const int64_t start = *m_server->coins(s.uid);
    m_server->stop();
    m_server.reset();
    {
        // The claims table as it was: one row per account and activity, for ever.
        Database db(testenv::tempDir() / "server" / "gameserver.sqlite3");
        db.exec(
            "DROP TABLE activity_claims; CREATE TABLE activity_claims(account_id INTEGER NOT NULL, activity_id "
            "INTEGER NOT NULL, PRIMARY KEY(account_id, activity_id));");
        db.run("INSERT INTO activity_claims SELECT id, ? FROM accounts WHERE uid = ?", int64_t(std::stoll(id)), s.uid);
    }
    Options options;
    options.dataDir = testenv::tempDir() / "server";
    startServer(options);
    EXPECT_EQ(received(s), 0) << "an old claim counts for no day";
    EXPECT_EQ(post("activity_api/get_coin", as(s, {{"act_id", id}})).code(), 200);
    EXPECT_EQ(post("activity_api/get_coin", as(s, {{"act_id", id}})).code(), 409);
    EXPECT_EQ(*m_server->coins(s.uid), start + 100);
}

}  // namespace
}  // namespace gameserver::testing
