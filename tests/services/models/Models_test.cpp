/*
 * Checks two server-reply models. RankTodayBestItem stores today's best entries in preferences and
 * reads them back after the preferences are reloaded. ActivityItem reads its fields from the
 * reply's activity object. Both are expected to read types leniently: a score or coin given as
 * text reads as an integer, and a numeric id comes back as its decimal text with no loss of range.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/Preferences.h"
#include "services/models/ActivityItem.h"
#include "services/models/RankTodayBestItem.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"

using nlohmann::json;

TEST(RankTodayBestItem, IsSavedDurablyAndReadBack) {
    // This runs before anything is saved, so the reader is expected to find no stored entry and
    // return null rather than an empty item.
    EXPECT_EQ(RankTodayBestItem::bestItemToday(), nullptr);
    auto saved = RankTodayBestItem::saveBestItemTodayWithDict(
        json{{"challenge_top_info", {{"nickname", "小明"}, {"score", "1200"}}},
             {"endless_top_info", {{"nickname", "Bob"}, {"score", 99}}}});
    // The time-limited score arrived as the text "1200" and the endless one as the number 99; both
    // are expected to read back as integers.
    EXPECT_EQ(saved->limitBestScore(), 1200);
    platform::Preferences::standard().reloadForTesting();  // as after a restart
    auto read = RankTodayBestItem::bestItemToday();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->limitBestName(), "小明");
    EXPECT_EQ(read->limitBestScore(), 1200);
    EXPECT_EQ(read->infiniteBestName(), "Bob");
    EXPECT_EQ(read->infiniteBestScore(), 99);
}

TEST(RankTodayBestItem, WithoutTheTimeLimitedEntryThereIsNoTodaysBest) {
    // The first save stores a time-limited name "old" with no score.
    RankTodayBestItem::saveBestItemTodayWithDict(json{{"challenge_top_info", {{"nickname", "old"}}}});
    // The second reply lacks challenge_top_info. The test expects this save to clear the stored
    // time-limited name rather than keep "old", while still writing the endless score 5.
    RankTodayBestItem::saveBestItemTodayWithDict(json{{"endless_top_info", {{"nickname", "Bob"}, {"score", 5}}}});
    EXPECT_FALSE(PrefUtils::prefForKey(BEST_ITEM_LIMIT_NAME).has_value());
    EXPECT_EQ(PrefUtils::integerPrefForKey(BEST_ITEM_INFINITE_SCORE), 5);
    // Endless data is stored, yet with no time-limited entry the reader reports no best item for
    // today.
    EXPECT_EQ(RankTodayBestItem::bestItemToday(), nullptr);
}

TEST(ActivityItem, ReadsTheActivityObject) {
    auto item = ActivityItem::itemFromDict(json{{"activity",
                                                 {{"id", 17},
                                                  {"title", "周末"},
                                                  {"type", 2},
                                                  {"imgurl", "http://i"},
                                                  {"btn_text", "领取"},
                                                  {"coin", "30"},
                                                  {"is_receive", 2}}}});
    EXPECT_EQ(item->activityId(), "17");
    EXPECT_EQ(item->title(), "周末");
    EXPECT_EQ(item->type(), 2);
    EXPECT_EQ(item->coin(), 30);
    EXPECT_FALSE(item->coinReceived());
    // is_receive 2 above reads as not received, while 1 reads as received.
    EXPECT_TRUE(ActivityItem::itemFromDict(json{{"activity", {{"is_receive", 1}}}})->coinReceived());

    // The id goes back to the server as it came, whatever the range of its number.
    auto huge = ActivityItem::itemFromDict(json::parse(R"({"activity":{"id":18446744073709551615}})"));
    EXPECT_EQ(huge->activityId(), "18446744073709551615");

    // A top-level array holds no activity object, so every field falls back: the id to empty text
    // and the coin to 0.
    auto empty = ActivityItem::itemFromDict(json::array());
    EXPECT_EQ(empty->activityId(), "");
    EXPECT_EQ(empty->coin(), 0);
}
