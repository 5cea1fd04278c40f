/*
 * Tests how ConfigHelper turns a catalogue JSON into skin lists, a skin lookup and share switches,
 * and how SkinItem reads each catalogue field. setConfigWithDict installs the catalogue as shared
 * static state that every query reads. The displayed list is computed on its first use and kept
 * until resetForTesting, while skinArr, the shop list and the lookup follow each new catalogue.
 * The shop list joins the displayed skins with the skins owned by the account set through
 * AccountManager, so the account must be set before the list shows ownership.
 */
#include "services/config/ConfigHelper.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/account/AccountManager.h"

using nlohmann::json;

namespace {

// Builds a minimal catalogue skin entry; is_display is taken as JSON so a caller can pass whatever
// form the catalogue carries.
json skin(int64_t id, json display) {
    return json{{"skin_id", id}, {"is_display", display}, {"name", "s"}};
}

std::vector<int64_t> ids(const std::vector<SkinItemPtr>& skins) {
    std::vector<int64_t> out;
    for (const auto& s : skins) out.push_back(s->skinId());
    return out;
}

// Skins 5 and 9 are displayed and 7 is hidden; the share settings give weibo 2 and qq_friend 1,
// and the share test's expectations depend on these values.
json catalogue() {
    return json{{"share_title", "来玩"},
                {"share_text", "text"},
                {"share_url", "http://x/s"},
                {"skins", json::array({skin(5, 1), skin(7, 0), skin(9, 1)})},
                {"share_channel_config", {{"weibo", 2}, {"qq_friend", 1}}}};
}

}  // namespace

TEST(ConfigHelper, DisplayedAndShopListsFollowDisplayAndOwnership) {
    ConfigHelper::setConfigWithDict(catalogue());
    EXPECT_EQ(ids(ConfigHelper::showSkinArr()), (std::vector<int64_t>{5, 9}));
    EXPECT_EQ(ids(ConfigHelper::showSKinAndMySkinArr()), (std::vector<int64_t>{5, 9}));  // no account

    ASSERT_TRUE(AccountManager::setUserWithDict(json{{"skin", {9, 7}}, {"user_info", {{"uid", "u"}}}}, true));
    // The account owns 9 and 7: 9 is already displayed and is not repeated, while hidden 7 is
    // appended after the displayed skins, giving 5, 9, 7.
    EXPECT_EQ(ids(ConfigHelper::showSKinAndMySkinArr()), (std::vector<int64_t>{5, 9, 7}));
}

TEST(ConfigHelper, TheDisplayedListIsFixedByItsFirstUse) {
    ConfigHelper::setConfigWithDict(catalogue());
    EXPECT_EQ(ids(ConfigHelper::showSkinArr()), (std::vector<int64_t>{5, 9}));
    ConfigHelper::setConfigWithDict(json{{"skins", json::array({skin(1, 1), skin(2, 1)})}});
    // The new catalogue displays 1 and 2, yet the displayed list keeps 5, 9 from its first use,
    // while the full list, the shop list and the lookup all see the new catalogue.
    EXPECT_EQ(ids(ConfigHelper::showSkinArr()), (std::vector<int64_t>{5, 9}));
    EXPECT_EQ(ids(ConfigHelper::skinArr()), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(ids(ConfigHelper::showSKinAndMySkinArr()), (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(ConfigHelper::skinItemWithId(2)->skinId(), 2);
}

TEST(ConfigHelper, SkinLookupFallsBackToTheFirstSkinAndNeverCrashesWhenEmpty) {
    EXPECT_EQ(ConfigHelper::skinItemWithId(1), nullptr);  // nothing installed
    EXPECT_TRUE(ConfigHelper::skinArr().empty());
    // A skins value that is not an array leaves no skins, so the lookup has no first skin to fall
    // back on and returns null.
    ConfigHelper::setConfigWithDict(json{{"skins", "not a list"}});
    EXPECT_EQ(ConfigHelper::skinItemWithId(1), nullptr);
    EXPECT_TRUE(ConfigHelper::showSkinArr().empty());
    // Clears the state fixed by the calls above, including the displayed list that was first
    // computed empty, before the catalogue goes in.
    ConfigHelper::resetForTesting();
    ConfigHelper::setConfigWithDict(catalogue());
    // Id 404 is not in the catalogue, so the lookup falls back to the first skin, 5.
    EXPECT_EQ(ConfigHelper::skinItemWithId(404)->skinId(), 5);
    EXPECT_EQ(ConfigHelper::skinItemWithId(9)->skinId(), 9);
}

TEST(ConfigHelper, ShareSwitchesAndWeiboText) {
    EXPECT_FALSE(ConfigHelper::shouldPreventOpenURLWithSharePlatform("sina"));  // no configuration yet
    ConfigHelper::setConfigWithDict(catalogue());
    struct Case {
        const char* platformId;
        bool prevent;
    } cases[] = {{"sina", true},        {"qq", false},      {"qzone", false}, {"wxsession", false},
                 {"wxtimeline", false}, {"facebook", true}, {"QQ", true},     {"", true}};
    // Matching is case-sensitive: "qq" is allowed while "QQ" and the empty id are prevented, like
    // the unconfigured "facebook".
    for (const auto& c : cases)
        EXPECT_EQ(ConfigHelper::shouldPreventOpenURLWithSharePlatform(c.platformId), c.prevent) << c.platformId;
    // The Weibo text is share_title followed directly by share_url with no separator; share_text
    // is not part of it.
    EXPECT_EQ(ConfigHelper::config()->sinaShareText(), "来玩http://x/s");
}

TEST(SkinItem, FieldsConvertAsTheCatalogueDefines) {
    auto item = SkinItem::itemFromDict(json{{"skin_id", "12"},
                                            {"cost", 300.7},
                                            {"is_display", 2},
                                            {"use_probability", 0.3},
                                            {"snake_head_anchor_y_pos", 1e300},
                                            {"snake_body_img_urls", {"a.png", 3, "b.png"}},
                                            {"snake_tail_img_url", nullptr}});
    // Text "12" reads as 12, and cost 300.7 is cut to 300 rather than rounded; is_display 2 counts
    // as hidden, because only 1 marks a skin displayed.
    EXPECT_EQ(item->skinId(), 12);
    EXPECT_EQ(item->cost(), 300);
    EXPECT_FALSE(item->display());
    // use_probability is held as a float, so 0.3 comes back as 0.3f widened, which differs from
    // the double 0.3.
    EXPECT_EQ(item->useProbability(), static_cast<double>(0.3f));
    EXPECT_NE(item->useProbability(), 0.3);
    // 1e300 is far beyond float range, yet the anchor must still read back as a finite number.
    EXPECT_TRUE(std::isfinite(item->snakeHeadAnchorYPos()));
    // The non-string 3 is dropped from the body URLs while the order of the strings is kept, and a
    // null tail URL reads as empty.
    EXPECT_EQ(item->snakeBodyImageUrls(), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(item->snakeTailImageUrl(), "");
    EXPECT_TRUE(SkinItem::itemFromDict(json{{"is_display", 1}})->display());
    // A dict that is not an object still yields an item, with skin id 0, rather than failing.
    EXPECT_EQ(SkinItem::itemFromDict(json(17))->skinId(), 0);
}
