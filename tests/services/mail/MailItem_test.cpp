/*
 * Tests how MailItem reads mails from JSON, writes them back and compares them, and how TimeUtil
 * formats timestamps. unsignedValue is the exact reader behind mail ids and times: it accepts
 * 64-bit integers, digit text and small whole doubles, and rejects anything that could have lost
 * precision; itemFromDict uses it and falls back to 0. itemListFromArr builds lists from arrays,
 * skipping non-objects and leaving out mails whose id, or public time, does not read, with one log
 * line per list. Equality compares only id and type, and listWithout and unreadCount rely on that.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "services/mail/CoinAttachment.h"
#include "services/mail/DiamondAttachment.h"
#include "services/mail/SkinAttachment.h"
#include "services/mail/TimeUtil.h"
#include "services/util/JsonUtils.h"
#include "tests/support/services/MailTestSupport.h"

using nlohmann::json;

namespace {

// One input to unsignedValue, with the exact value expected, or none when the input must be
// rejected.
struct UnsignedCase {
    const char* name;
    json value;
    std::optional<uint64_t> expected;
};

}  // namespace

TEST(MailItem, IdsAndTimesAreReadExactlyOrNotAtAll) {
    const uint64_t above53 = (uint64_t{1} << 53) + 1;
    // Text is parsed exactly, so "9007199254740993" gives 2^53 + 1, and one past the largest
    // 64-bit value is rejected rather than wrapped; a whole double above 2^53 is rejected because
    // it may already have been rounded.
    const UnsignedCase cases[] = {
        {"small integer", 42, 42},
        {"integer above 2^53", above53, above53},
        {"largest unsigned", std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max()},
        {"text of digits", "9007199254740993", above53},
        {"text of the largest unsigned", "18446744073709551615", std::numeric_limits<uint64_t>::max()},
        {"text beyond the range", "18446744073709551616", std::nullopt},
        {"whole double", 3.0, 3},
        {"double beyond 2^53 (already rounded)", 1.152921504606847e18, std::nullopt},
        {"fraction", 1.5, std::nullopt},
        {"fraction as text", "12.5", std::nullopt},
        {"negative", -1, std::nullopt},
        {"negative text", "-5", std::nullopt},
        {"text with letters", "12a", std::nullopt},
        {"empty text", "", std::nullopt},
        {"null", nullptr, std::nullopt},
        {"boolean", true, std::nullopt},
        {"array", json::array({1}), std::nullopt},
        {"object", json::object(), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MailItem::unsignedValue(c.value), c.expected) << c.name;
        // In a mail the unreadable values read as 0.
        auto m = MailItem::itemFromDict({{"mail_id", c.value}, {"add_time", c.value}});
        EXPECT_EQ(m->mailId(), c.expected.value_or(0)) << c.name;
        EXPECT_EQ(m->time(), c.expected.value_or(0)) << c.name;
    }
}

TEST(MailItem, TwoMailsWhoseIdsShareADoubleStayApart) {
    // 2^53 and 2^53 + 1 are the same double: read through one they would be one mail.
    auto parsed = JsonUtils::jsonObjectFromString(R"([{"mail_id": 9007199254740992, "mail_type": 1, "add_time": 5},
                                                      {"mail_id": 9007199254740993, "mail_type": 1, "add_time": 5}])");
    ASSERT_TRUE(parsed);
    auto list = MailItem::itemListFromArr(*parsed);
    ASSERT_EQ(list.size(), 2u);
    // The JSON integers are parsed exactly, so the second id keeps its final 3 instead of merging
    // with the first.
    EXPECT_EQ(list[1]->mailId(), 9007199254740993u);
    EXPECT_FALSE(list[0]->isEqual(*list[1]));
}

TEST(MailItem, ReadsEveryFieldWithItsFallbacks) {
    // A mail_type of "2" reads as 2 even though it is text; the title is kept as given.
    auto m = MailItem::itemFromDict({{"mail_id", 7},
                                     {"mail_type", "2"},
                                     {"title", "标题"},
                                     {"content", 12},
                                     {"add_time", 1500},
                                     {"attachment",
                                      {mailtest::skinJson("珊瑚", "http://s/9.png"),
                                       {{"type", 4}, {"coin", 1}},
                                       mailtest::coinJson(200),
                                       "not an object",
                                       {{"type", "2"}, {"diamond", "10"}}}},
                                     {"have_read", 1}});
    EXPECT_EQ(m->mailType(), 2);
    EXPECT_EQ(m->title(), "标题");
    EXPECT_FALSE(m->content().has_value());  // a number is no text
    ASSERT_EQ(m->attachment().size(), 3u);   // type 4 and the string are dropped, order kept
    auto* skin = dynamic_cast<SkinAttachment*>(m->attachment()[0].get());
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->skinName(), "珊瑚");
    EXPECT_EQ(skin->skinImgUrl(), "http://s/9.png");
    ASSERT_NE(dynamic_cast<CoinAttachment*>(m->attachment()[1].get()), nullptr);
    EXPECT_EQ(dynamic_cast<CoinAttachment*>(m->attachment()[1].get())->coin(), 200);
    ASSERT_NE(dynamic_cast<DiamondAttachment*>(m->attachment()[2].get()), nullptr);
    // The diamond entry gives both its type and its amount as text and still reads, "10" giving
    // 10.
    EXPECT_EQ(dynamic_cast<DiamondAttachment*>(m->attachment()[2].get())->diamond(), 10);
    EXPECT_EQ(m->attachment()[0]->type(), 0);

    // Only 1, as a number or as text, marks a mail read; 0, 2 and null do not.
    const std::pair<json, bool> readMarks[] = {{1, true}, {"1", true}, {0, false}, {2, false}, {nullptr, false}};
    for (const auto& [value, read] : readMarks)
        EXPECT_EQ(MailItem::itemFromDict({{"have_read", value}})->haveRead(), read) << value.dump();
    // An attachment value that is not an array gives no attachments, and a missing title reads as
    // absent rather than empty.
    auto bare = MailItem::itemFromDict({{"have_read", 1}, {"attachment", "x"}});
    EXPECT_TRUE(bare->attachment().empty());
    EXPECT_FALSE(bare->title().has_value());
    // An array in place of a mail object still reads, with id 0.
    EXPECT_EQ(MailItem::itemFromDict(json::array())->mailId(), 0u);
}

TEST(MailItem, AWrittenMailReadsBackEqualWithEveryField) {
    // An id near the 64-bit maximum and a time above 2^53 check that the stored text keeps both
    // exact.
    const uint64_t bigId = std::numeric_limits<uint64_t>::max() - 3;
    const uint64_t bigTime = (uint64_t{1} << 60) + 7;
    auto original = mailtest::mail(bigId, 1, bigTime, true,
                                   {mailtest::coinJson(5), mailtest::diamondJson(6), {{"type", 3}, {"name", "竹"}}});
    // Through the text form the store keeps.
    std::string text = JsonUtils::jsonString(MailItem::jsonArrFromItemList({original}));
    auto parsed = JsonUtils::jsonObjectFromString(text);
    ASSERT_TRUE(parsed);
    auto back = MailItem::itemListFromArr(*parsed);
    ASSERT_EQ(back.size(), 1u);
    // isEqual compares only id and type, so every other field is checked on its own below.
    EXPECT_TRUE(back[0]->isEqual(*original));
    EXPECT_EQ(back[0]->mailId(), bigId);
    EXPECT_EQ(back[0]->time(), bigTime);
    EXPECT_EQ(back[0]->title(), original->title());
    EXPECT_EQ(back[0]->content(), original->content());
    EXPECT_TRUE(back[0]->haveRead());
    EXPECT_EQ(Attachment::jsonArrFromItemList(back[0]->attachment()),
              Attachment::jsonArrFromItemList(original->attachment()));
    // A skin without a picture leaves the key out; a mail without a title leaves "title" out.
    EXPECT_FALSE((*parsed)[0]["attachment"][2].contains("imgurl"));
    EXPECT_FALSE(MailItem::dataDictionaryFromItem(*MailItem::itemFromDict(json::object())).contains("title"));
    // A default mail still writes "attachment", as an empty array, rather than leaving it out.
    EXPECT_EQ(MailItem::dataDictionaryFromItem(MailItem())["attachment"], json::array());
}

TEST(MailItem, EqualityIsIdAndTypeOnly) {
    auto a = mailtest::mail(5, 1, 100, false);
    auto sameIdOtherFields = mailtest::mail(5, 1, 999, true, {mailtest::coinJson(1)}, "other");
    auto userMailSameId = mailtest::mail(5, 2, 100);
    EXPECT_TRUE(a->isEqual(*sameIdOtherFields));
    EXPECT_FALSE(a->isEqual(*userMailSameId));
    // listWithout drops every mail equal to a, meaning both type-1 mails with id 5, which leaves
    // the user mail; only sameIdOtherFields is read, so two of the three are unread.
    MailList list{a, userMailSameId, sameIdOtherFields};
    EXPECT_EQ(MailItem::listWithout(list, *a), MailList{userMailSameId});
    EXPECT_EQ(MailItem::unreadCount(list), 2);
}

TEST(MailItem, ListsSkipEntriesThatAreNoMails) {
    EXPECT_TRUE(MailItem::itemListFromArr(json::object()).empty());
    EXPECT_TRUE(MailItem::itemListFromArr(nullptr).empty());
    // Of the five entries only the object with a mail_id reads; the empty object has no id, and
    // the rest are not objects.
    EXPECT_EQ(MailItem::itemListFromArr(json::array({json::object(), 3, "x", nullptr, {{"mail_id", 2}}})).size(), 1u);
}

// An id that does not read would make the mail equal to every other such mail (reading or
// claiming one takes them all away); a public mail's time that does not read keeps it out of the
// store. Such mails, and those whose id or public time is 0 (what such mails were once stored
// with, and never newer than the store), are left out, with one log line per list.
TEST(MailItem, MailsWhoseIdOrTimeDoesNotReadAreLeftOut) {
    std::vector<std::string> logs;
    platform::Log::setSink([&](platform::LogLevel, const std::string& line) { logs.push_back(line); });
    // The sentinel is recognised by its address, because as a default JSON value it holds null,
    // the same as the nullptr entry.
    const json absent;  // the key is left out
    // Every value must be refused as an id and as a public time, including 0 and "0", which read
    // but are rejected.
    const json bad[] = {0,
                        "0",
                        "abc",
                        "12.5",
                        "-5",
                        "18446744073709551616",
                        "",
                        1.5,
                        -1,
                        -0.5,
                        1e300,
                        9007199254740994.0 * 4,  // beyond 2^53: already rounded
                        true,
                        json::array({7}),
                        json::object(),
                        nullptr,
                        absent};
    // Builds an entry that leaves out mail_id or add_time when given the sentinel; titles tell
    // entries apart, because unreadable ids read as 0.
    auto entry = [&](uint64_t n, int64_t type, const json& id, const json& time) {
        json dict{{"mail_type", type}, {"title", "mail " + std::to_string(n)}};
        if (&id != &absent) dict["mail_id"] = id;
        if (&time != &absent) dict["add_time"] = time;
        return dict;
    };
    auto titles = [](const MailList& list) {
        std::vector<std::string> out;
        for (const auto& m : list) out.push_back(m->title().value_or(""));
        return out;
    };
    // Each bad value is tried for both types: a bad id drops the mail for either type, a bad time
    // only when the type is kPublicMailType.
    for (int64_t type : {int64_t{1}, int64_t{2}}) {
        for (const auto& value : bad) {
            SCOPED_TRACE("type " + std::to_string(type) + ", value " + (&value == &absent ? "absent" : value.dump()));
            logs.clear();
            // Two mails with the bad id between good ones: neither may stand for the other.
            auto list = MailItem::itemListFromArr(json::array({entry(1, type, 10, 100), entry(2, type, value, 200),
                                                               entry(3, type, value, 300), entry(4, type, 40, 400)}));
            EXPECT_EQ(titles(list), (std::vector<std::string>{"mail 1", "mail 4"}));
            // Both dropped mails are counted in a single log line for the list.
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_NE(logs[0].find("left out 2 mails whose \"mail_id\""), std::string::npos) << logs[0];

            // A bad time leaves a public mail out; a user mail is known by its id and stays.
            logs.clear();
            list = MailItem::itemListFromArr(json::array({entry(5, type, 11, value), entry(6, type, 12, value)}));
            if (type == kPublicMailType) {
                EXPECT_TRUE(list.empty());
                ASSERT_EQ(logs.size(), 1u);
                EXPECT_NE(logs[0].find("left out 2 public mails whose \"add_time\""), std::string::npos) << logs[0];
            } else {
                EXPECT_EQ(titles(list), (std::vector<std::string>{"mail 5", "mail 6"}));
                EXPECT_TRUE(logs.empty());
            }
        }
    }
    // Removes the sink before the captured logs vector goes out of scope.
    platform::Log::setSink(nullptr);
}

TEST(TimeUtil, WritesTheDateInTheLocalTimeZone) {
    // Saves TZ so the zone can be restored at the end; otherwise later tests would run in the zone
    // set here.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "CST-8", 1);  // UTC+8
    tzset();
    // Timestamps are seconds, written as two-digit year/month/day and then hours:minutes, so epoch
    // 0 at UTC+8 shows 08:00.
    EXPECT_EQ(TimeUtil::descFromTimeStamp(0), "70/01/01 08:00");
    EXPECT_EQ(TimeUtil::descFromTimeStamp(1765700000), "25/12/14 16:13");
    setenv("TZ", "UTC0", 1);
    tzset();
    // 1999 / 1000 is integer division and gives 1 second; seconds are dropped rather than rounded,
    // so 59 still shows 00:00 and 60 shows 00:01.
    EXPECT_EQ(TimeUtil::descFromTimeStamp(1999 / 1000), "70/01/01 00:00");
    EXPECT_EQ(TimeUtil::descFromTimeStamp(59), "70/01/01 00:00");
    EXPECT_EQ(TimeUtil::descFromTimeStamp(60), "70/01/01 00:01");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
