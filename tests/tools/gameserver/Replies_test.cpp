// The server's replies read through the game's own readers: what the server sends must be what
// the services take in.
#include <algorithm>

#include "services/account/AccountManager.h"
#include "services/config/ConfigHelper.h"
#include "services/models/ActivityItem.h"
#include "services/models/RankTodayBestItem.h"
#include "tests/tools/gameserver/ServerFixture.h"

namespace gameserver::testing {
namespace {

using RepliesTest = ServerFixture;

// The configuration reply is installed through ConfigHelper, and every skin it yields must carry a
// name, a head, food and body pictures and a positive head anchor; tail and wreck pictures may be
// absent, and the test needs at least one skin without each, so the readers are also run on a
// missing picture.
TEST_F(RepliesTest, ConfigurationInstallsWithEveryPicture) {
    Result config = post("config/config_v3_ios", common());
    ASSERT_EQ(config.code(), 200);
    ConfigHelper::setConfigWithDict(config.data());
    const auto& skins = ConfigHelper::skinArr();
    ASSERT_EQ(skins.size(), config.data()["skins"].size());
    bool withoutTail = false, withoutWreck = false;
    for (const auto& skin : skins) {
        EXPECT_FALSE(skin->name().empty());
        EXPECT_FALSE(skin->snakeHeadImageUrl().empty());
        EXPECT_FALSE(skin->snakeFoodImageUrl().empty());
        EXPECT_FALSE(skin->snakeBodyImageUrls().empty());
        EXPECT_GT(skin->snakeHeadAnchorYPos(), 0.0);
        withoutTail |= skin->snakeTailImageUrl().empty();
        withoutWreck |= skin->snakeWreckImageUrls().empty();
    }
    EXPECT_TRUE(withoutTail && withoutWreck);
    // The catalogue for sale is shorter than the full list of skins because at least one skin in
    // the reply is not offered for sale.
    EXPECT_LT(ConfigHelper::showSkinArr().size(), skins.size()) << "one skin is not on sale";
    EXPECT_TRUE(ConfigHelper::shouldPreventOpenURLWithSharePlatform("sina"));
    EXPECT_FALSE(ConfigHelper::shouldPreventOpenURLWithSharePlatform("wxsession"));
    EXPECT_EQ(ConfigHelper::config()->shareUrl(), m_server->baseUrl() + "share");
}

TEST_F(RepliesTest, LoginAndRefreshPayloadsInstall) {
    ConfigHelper::setConfigWithDict(post("config/config_v3_ios", common()).data());
    Result login = post("login_api/visitor_login", common());
    ASSERT_TRUE(AccountManager::setUserWithDict(login.data(), true));
    auto user = AccountManager::currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->loginType(), 1);
    EXPECT_EQ(user->coin(), 200);
    EXPECT_EQ(user->skinIdArr(), std::vector<int64_t>{1}) << "the gift skin is in the catalogue";
    // The session is taken from what AccountManager stored at login, so the requests below run as
    // the installed user.
    Session s{*AccountManager::currentUserId(), *AccountManager::currentUserSid()};

    // A mailed skin that is not on sale counts as owned after the refresh.
    Result mails = post("inbox_api/get_mail_list", as(s, {{"public_mail_time", "0"}}));
    // Every public mail is claimed; one of them carries skin 9, which the sale list does not
    // offer.
    for (const auto& m : mails.data()["public_mail"]) {
        post("inbox_api/get_reward",
             as(s, {{"mail_type", "1"}, {"mail_id", std::to_string(m["mail_id"].get<uint64_t>())}}));
    }
    // The user is installed again from the refreshed user info, and skin 9 must now be among the
    // owned ids.
    ASSERT_TRUE(AccountManager::setUserWithDict(post("user_api/get_user_info", as(s)).data(), false));
    const auto& owned = AccountManager::currentUser()->skinIdArr();
    EXPECT_NE(std::find(owned.begin(), owned.end(), 9), owned.end());
    // The shop list joins the skins for sale with the owned ones; skin 9 comes last in it.
    auto shop = ConfigHelper::showSKinAndMySkinArr();
    EXPECT_EQ(shop.back()->skinId(), 9);
}

TEST_F(RepliesTest, ActivityAndTodaysBestReadBack) {
    Session s = visitor();
    auto activity = ActivityItem::itemFromDict(post("activity_api/get_latest_activity", as(s)).data());
    EXPECT_EQ(activity->activityId(), "1");
    EXPECT_EQ(activity->type(), 1);
    EXPECT_FALSE(activity->coinReceived());
    EXPECT_GT(activity->coin(), 0);
    // Collecting the activity's coins must flip coinReceived when the latest activity is read
    // again.
    ASSERT_EQ(post("activity_api/get_coin", as(s, {{"act_id", activity->activityId()}})).code(), 200);
    EXPECT_TRUE(ActivityItem::itemFromDict(post("activity_api/get_latest_activity", as(s)).data())->coinReceived());

    // A score sent with game_mode 2 and length 4321 appears as today's limit best, under the
    // player's nickname, while the infinite best stays 0.
    ASSERT_EQ(post("top_list_v2/update_score", as(s, {{"kill", "3"}, {"length", "4321"}, {"game_mode", "2"}})).code(),
              200);
    RankTodayBestItem::saveBestItemTodayWithDict(post("top_list_v2/get_best_today", common()).data());
    auto best = RankTodayBestItem::bestItemToday();
    ASSERT_TRUE(best);
    EXPECT_EQ(best->limitBestName(), m_server->userPayload(s.uid)["user_info"]["nickname"]);
    EXPECT_EQ(best->limitBestScore(), 4321);
    EXPECT_EQ(best->infiniteBestScore(), 0);
}

}  // namespace
}  // namespace gameserver::testing
