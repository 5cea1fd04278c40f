/*
 * Tests MailHelper, which merges the server's public and user mails with a per-account store of
 * public mails kept in preferences, and applies read, claim and delete updates to a cached list
 * and to that store. mailListWithPublicMailList appends only public mails newer than the stored
 * list time, caps the store at kMaxLocalPublicMails, records the account it merged for and returns
 * public and user mails newest first. The update calls act on the cache of the last merge only
 * while that merge's account is installed, and log when they refuse. The fixture installs account
 * "A" and captures log lines so a test can check what was refused and why.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/JsonUtils.h"
#include "tests/support/services/MailTestSupport.h"

using mailtest::mail;
using nlohmann::json;

namespace {

std::vector<uint64_t> ids(const MailList& list) {
    std::vector<uint64_t> out;
    for (const auto& m : list) out.push_back(m->mailId());
    return out;
}

// Reads a preference as raw JSON for the given account, without MailHelper's parsing, so a test
// sees exactly what was written.
std::optional<json> rawPref(const char* key, const std::string& account = "A") {
    return PrefUtils::prefForKey(key, account);
}

class MailHelperTest : public ::testing::Test {
protected:
    // Every test starts with account A installed and every log line collected, so refused updates
    // can be checked by their message.
    void SetUp() override {
        mailtest::installAccount("A");
        platform::Log::setSink([this](platform::LogLevel, const std::string& line) { logs.push_back(line); });
    }
    // The sink captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override { platform::Log::setSink(nullptr); }

    // Stores public mails (id, time) as the account's list, in a text form that any rewrite
    // changes (a trailing space), and the local time.
    void storeList(const std::vector<std::pair<uint64_t, uint64_t>>& mails, uint64_t localTime) {
        MailList list;
        for (auto [id, time] : mails) list.push_back(mail(id, 1, time));
        PrefUtils::setPrefWithKey(LocalPublicMailListKey,
                                  JsonUtils::jsonString(MailItem::jsonArrFromItemList(list)) + " ", "A");
        // A localTime of 0 leaves the time key untouched, so a caller that wants no stored time
        // must clear the key itself.
        if (localTime) MailHelper::setLocalPublicMailListTime(localTime);
    }
    bool listWasRewritten() {
        auto raw = rawPref(LocalPublicMailListKey);
        // An absent or non-string value counts as not rewritten; text that MailHelper writes ends
        // without the space that storeList added.
        return raw && raw->is_string() && raw->get<std::string>().back() != ' ';
    }
    bool logged(const std::string& part) const {
        for (const auto& l : logs)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> logs;
};

// One merge scenario: the stored list and time, the server replies as (id, time) pairs, and the
// expected store, time, rewrite flag and returned ids.
struct MergeCase {
    const char* name;
    std::vector<std::pair<uint64_t, uint64_t>> stored;  // (id, time)
    uint64_t localTime;
    std::vector<std::pair<uint64_t, uint64_t>> serverPublic;
    std::vector<std::pair<uint64_t, uint64_t>> serverUser;
    std::vector<uint64_t> expectedStored;
    uint64_t expectedTime;
    bool written;
    std::vector<uint64_t> expectedReturned;
};

}  // namespace

TEST_F(MailHelperTest, MergesTheServersPublicMailsIntoTheStore) {
    // Only public mails strictly newer than the stored time are appended, in reply order, and the
    // time becomes the newest one appended. In "out of order", with time 100, mails 3 (300) and 2
    // (200) are appended and 4 (50) is not, so the time becomes 300 and the return, sorted by time
    // descending, is 3, 2, 1. When nothing is appended, the stored text is left as it was.
    const MergeCase cases[] = {
        {"nothing stored", {}, 0, {{1, 100}, {2, 200}}, {{10, 150}}, {1, 2}, 200, true, {2, 10, 1}},
        {"equal time is not added", {{1, 100}}, 100, {{1, 100}, {5, 100}}, {}, {1}, 100, false, {1}},
        {"a claimed mail sent again", {}, 200, {{2, 200}}, {}, {}, 200, false, {}},
        {"all older", {{3, 300}}, 300, {{1, 100}, {2, 200}}, {{11, 250}}, {3}, 300, false, {3, 11}},
        {"out of order", {{1, 100}}, 100, {{3, 300}, {4, 50}, {2, 200}}, {}, {1, 3, 2}, 300, true, {3, 2, 1}},
        {"user and public newest first",
         {{1, 100}},
         100,
         {{2, 400}},
         {{20, 300}, {21, 500}, {22, 50}},
         {1, 2},
         400,
         true,
         {21, 2, 20, 1, 22}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the time left by the previous case, because storeList does not touch the time
        // when a case's time is 0.
        PrefUtils::setPrefWithKey(LocalPublicMailListTimeKey, nullptr, "A");
        storeList(c.stored, c.localTime);
        MailList publicMails, userMails;
        for (auto [id, time] : c.serverPublic) publicMails.push_back(mail(id, 1, time));
        for (auto [id, time] : c.serverUser) userMails.push_back(mail(id, 2, time));

        auto returned = MailHelper::mailListWithPublicMailList(publicMails, userMails);

        // User and public mails are interleaved by time, so the last case returns 21 (500), 2
        // (400), 20 (300), 1 (100), 22 (50).
        EXPECT_EQ(ids(returned), c.expectedReturned);
        EXPECT_EQ(ids(MailHelper::localPublicMailList()), c.expectedStored);
        EXPECT_EQ(MailHelper::localPublicMailListTime(), c.expectedTime);
        EXPECT_EQ(listWasRewritten(), c.written);
        // Every merge also leaves a cache that matches the store and is tied to account A.
        ASSERT_TRUE(MailHelper::cachedPublicMailList());
        EXPECT_EQ(ids(*MailHelper::cachedPublicMailList()), c.expectedStored);
        EXPECT_EQ(MailHelper::cachedAccount(), "A");
    }
}

TEST_F(MailHelperTest, TheReturnedListSharesItsPublicMailsWithTheCache) {
    auto returned = MailHelper::mailListWithPublicMailList({mail(1, 1, 100)}, {mail(2, 2, 50)});
    ASSERT_EQ(returned.size(), 2u);
    // The returned public mail is the very object the cache holds, so a change made through one is
    // seen through the other.
    EXPECT_EQ(returned[0].get(), MailHelper::cachedPublicMailList()->at(0).get());
}

TEST_F(MailHelperTest, UpdatesChangeTheCacheAndTheStore) {
    MailHelper::mailListWithPublicMailList({mail(1, 1, 100), mail(2, 1, 200), mail(3, 1, 300), mail(4, 1, 400)}, {});

    // Reads are written through to the store: after the preferences reload, mails 2 and 4 are
    // marked read and 3 is not.
    MailHelper::onPublicMailRead(*mail(2, 1, 0));
    MailHelper::onPublicMailRead(*mail(4, 1, 0));
    platform::Preferences::standard().reloadForTesting();  // as after a restart
    auto stored = MailHelper::localPublicMailList();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_TRUE(stored[1]->haveRead());
    EXPECT_FALSE(stored[2]->haveRead());

    // A claim removes the mail and raises the server time, only ever upward.
    MailHelper::setServerPublicMailListTime(250);
    MailHelper::onPublicMailAttachmentGet(*mail(1, 1, 100));
    EXPECT_EQ(MailHelper::serverPublicMailListTime(), 250u);
    // Claiming mail 1 at time 100 left the server time at 250; mail 3 at time 300 now raises it to
    // 300.
    MailHelper::onPublicMailAttachmentGet(*mail(3, 1, 300));
    EXPECT_EQ(MailHelper::serverPublicMailListTime(), 300u);
    EXPECT_EQ(ids(MailHelper::localPublicMailList()), (std::vector<uint64_t>{2, 4}));

    // Deleting the read mails keeps the unread ones in order.
    MailHelper::mailListWithPublicMailList({mail(5, 1, 500), mail(6, 1, 600)}, {});
    // The store held 2 and 4, both read, and the merge appended 5 and 6; deleting the read mails
    // leaves 5, 6 in both the cache and the store.
    MailHelper::onDeleteAllRead();
    EXPECT_EQ(ids(*MailHelper::cachedPublicMailList()), (std::vector<uint64_t>{5, 6}));
    EXPECT_EQ(ids(MailHelper::localPublicMailList()), (std::vector<uint64_t>{5, 6}));
    // A claimed mail does not come back.
    MailHelper::mailListWithPublicMailList({mail(3, 1, 300), mail(1, 1, 100)}, {});
    EXPECT_EQ(ids(MailHelper::localPublicMailList()), (std::vector<uint64_t>{5, 6}));
}

TEST_F(MailHelperTest, TheCacheBelongsToTheAccountItWasMergedFor) {
    MailHelper::mailListWithPublicMailList({mail(1, 1, 100), mail(2, 1, 200)}, {});
    auto aList = rawPref(LocalPublicMailListKey);

    // B is installed without a merge, so the cache stays tied to A, and each update below is
    // refused and logged rather than applied to B's store or written to A's.
    mailtest::installAccount("B");
    PrefUtils::setPrefWithKey(LocalPublicMailListKey, "[]", "B");
    MailHelper::onPublicMailRead(*mail(1, 1, 100));
    MailHelper::onPublicMailAttachmentGet(*mail(2, 1, 200));
    MailHelper::onDeleteAllRead();
    // B's list keeps the text "[]" it was given, no server time is written for B, and the cache
    // still holds A's two mails.
    EXPECT_EQ(rawPref(LocalPublicMailListKey, "B"), json("[]"));
    EXPECT_FALSE(rawPref(ServerPublicMailListTimeKey, "B").has_value());
    EXPECT_EQ(rawPref(LocalPublicMailListKey, "A"), aList);
    EXPECT_EQ(MailHelper::cachedPublicMailList()->size(), 2u);
    EXPECT_TRUE(logged("belongs to another account"));

    // After a merge for B its updates are kept again.
    MailHelper::mailListWithPublicMailList({mail(7, 1, 700)}, {});
    MailHelper::onPublicMailRead(*mail(7, 1, 700));
    EXPECT_TRUE(MailHelper::localPublicMailList().at(0)->haveRead());
    // A's stored list remains exactly as it was before the switch.
    EXPECT_EQ(rawPref(LocalPublicMailListKey, "A"), aList);
}

TEST_F(MailHelperTest, UpdatesBeforeAnyMergeOrForUnknownMailsChangeNothing) {
    storeList({{1, 100}}, 100);
    // No merge has happened yet in this fixture, so the read and the delete are refused and the
    // stored text keeps its trailing space.
    MailHelper::onPublicMailRead(*mail(1, 1, 100));
    MailHelper::onDeleteAllRead();
    EXPECT_FALSE(listWasRewritten());
    EXPECT_TRUE(logged("no mail list was merged yet"));

    // After a merge that brings nothing new, reading mail 9, which is not in the cache, still
    // writes nothing.
    MailHelper::mailListWithPublicMailList({}, {});
    MailHelper::onPublicMailRead(*mail(9, 1, 100));
    EXPECT_FALSE(listWasRewritten());
}

TEST_F(MailHelperTest, ADamagedStoredListReadsEmptyAndIsReplaced) {
    // Cut-off JSON text, the text of an object, a bare number, and the text of an array holding no
    // mail objects; each must read as an empty list.
    const json damaged[] = {"[{\"mail_id\": 1,", "{\"mail_id\": 1}", 42, "[1, \"x\", null]"};
    for (const auto& value : damaged) {
        SCOPED_TRACE(value.dump());
        PrefUtils::setPrefWithKey(LocalPublicMailListKey, value, "A");
        PrefUtils::setPrefWithKey(LocalPublicMailListTimeKey, 100, "A");
        EXPECT_TRUE(MailHelper::localPublicMailList().empty());
        // The merge replaces the damaged value: mail 2 at time 200 is newer than the stored time
        // of 100 and becomes the whole list.
        auto merged = MailHelper::mailListWithPublicMailList({mail(2, 1, 200)}, {});
        EXPECT_EQ(ids(merged), (std::vector<uint64_t>{2}));
        EXPECT_EQ(ids(MailHelper::localPublicMailList()), (std::vector<uint64_t>{2}));
    }
}

TEST_F(MailHelperTest, StoredIdsAndTimesAbove2To53SurviveARestart) {
    // 2^53 + 1 is the first integer a double cannot hold, and 2^63 + 5 needs all 64 bits, so any
    // path through doubles would change them.
    const uint64_t id = (uint64_t{1} << 53) + 1;
    const uint64_t time = (uint64_t{1} << 63) + 5;
    MailHelper::setLocalPublicMailList({mail(id, 1, time), mail(id + 2, 1, time + 2)});
    MailHelper::setLocalPublicMailListTime(time + 2);
    MailHelper::setServerPublicMailListTime(time + 1);
    // After the reload, the values come back from what was stored, not from memory.
    platform::Preferences::standard().reloadForTesting();
    auto list = MailHelper::localPublicMailList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->mailId(), id);
    EXPECT_EQ(list[1]->mailId(), id + 2);
    EXPECT_EQ(list[1]->time(), time + 2);
    EXPECT_EQ(MailHelper::localPublicMailListTime(), time + 2);
    EXPECT_EQ(MailHelper::serverPublicMailListTime(), time + 1);
    // Times stored as text or in an older form still read.
    PrefUtils::setPrefWithKey(ServerPublicMailListTimeKey, "1500", "A");
    EXPECT_EQ(MailHelper::serverPublicMailListTime(), 1500u);
    PrefUtils::setPrefWithKey(ServerPublicMailListTimeKey, -3, "A");
    // A negative stored time is not read as a wrapped large number; it reads as 0.
    EXPECT_EQ(MailHelper::serverPublicMailListTime(), 0u);
}

TEST_F(MailHelperTest, MailsWithoutAReadableIdOrTimeStayOutOfTheMergeAndTheStore) {
    auto reply = JsonUtils::jsonObjectFromString(R"({
        "public_mail": [{"mail_id": "x", "mail_type": 1, "add_time": 100},
                        {"mail_id": 1.5, "mail_type": 1, "add_time": 200},
                        {"mail_id": 3, "mail_type": 1, "add_time": 300},
                        {"mail_id": 4, "mail_type": 1, "add_time": "soon"},
                        {"mail_id": 5, "mail_type": 1, "add_time": 0}],
        "user_mail": [{"mail_id": "y", "mail_type": 2, "add_time": 50},
                      {"mail_type": 2, "add_time": 60},
                      {"mail_id": 9, "mail_type": 2, "add_time": "?"}]})");
    ASSERT_TRUE(reply);
    // Public ids "x" and 1.5 do not read, and mail 4 ("soon") and mail 5 (0) have no usable time,
    // which leaves only 3. Among user mails, "y" and the missing id are dropped, but 9 stays
    // despite its time "?"; that time reads as 0, so 9 sorts after 3 (300).
    auto merged = MailHelper::mailListWithPublicMailList(MailItem::itemListFromArr((*reply)["public_mail"]),
                                                         MailItem::itemListFromArr((*reply)["user_mail"]));
    EXPECT_EQ(ids(merged), (std::vector<uint64_t>{3, 9}));
    EXPECT_EQ(ids(MailHelper::localPublicMailList()), (std::vector<uint64_t>{3}));
    EXPECT_EQ(MailHelper::localPublicMailListTime(), 300u);
    EXPECT_TRUE(logged("left out 2 mails whose \"mail_id\""));
    EXPECT_TRUE(logged("left out 2 public mails whose \"add_time\""));
}

// The store keeps the newest kMaxLocalPublicMails public mails, in list order, however many
// the replies bring; a list stored larger before is cut at the next merge.
TEST_F(MailHelperTest, TheStoreKeepsOnlyTheNewestMails) {
    const size_t cap = MailHelper::kMaxLocalPublicMails;
    // Builds count public mails with ids firstId + n and times firstTime + n; reversed lists them
    // newest first.
    auto replyOf = [](uint64_t firstId, size_t count, uint64_t firstTime, bool reversed) {
        MailList reply;
        for (size_t i = 0; i < count; ++i) {
            uint64_t n = reversed ? count - 1 - i : i;
            reply.push_back(mail(firstId + n, 1, firstTime + n));
        }
        return reply;
    };
    // The store holds the mails from `oldest` to `newestTime`, each time once.
    auto expectNewest = [&](uint64_t newestId, uint64_t oldest, uint64_t newestTime) {
        auto stored = MailHelper::localPublicMailList();
        ASSERT_EQ(stored.size(), cap);
        EXPECT_EQ(MailHelper::cachedPublicMailList()->size(), cap);
        for (const auto& m : stored) ASSERT_TRUE(m->time() >= oldest && m->time() <= newestTime) << m->mailId();
        EXPECT_TRUE(std::any_of(stored.begin(), stored.end(), [&](const auto& m) { return m->mailId() == newestId; }));
        EXPECT_EQ(MailHelper::localPublicMailListTime(), newestTime);
    };

    // One reply of more than the cap, newest first as a server lists them.
    auto merged = MailHelper::mailListWithPublicMailList(replyOf(1, cap + 500, 1000, true), {mail(90000, 2, 5)});
    expectNewest(cap + 500, 1500, 1000 + cap + 499);
    EXPECT_EQ(merged.size(), cap + 1);  // the public mails kept and the user mail
    auto stored = MailHelper::localPublicMailList();
    EXPECT_EQ(stored.front()->mailId(), cap + 500) << "list order is kept";

    // A later reply pushes out the oldest; a read mark survives for the mails kept.
    MailHelper::onPublicMailRead(*stored.front());
    const uint64_t readId = stored.front()->mailId();
    MailHelper::mailListWithPublicMailList(replyOf(100000, 300, 1000000, false), {});
    // 300 newer mails displace the 300 oldest, so the oldest kept time moves from 1500 to 1800,
    // and the newest is id 100299 at time 1000299.
    expectNewest(100299, 1800, 1000299);
    stored = MailHelper::localPublicMailList();
    auto read = std::find_if(stored.begin(), stored.end(), [&](const auto& m) { return m->mailId() == readId; });
    ASSERT_NE(read, stored.end());
    EXPECT_TRUE((*read)->haveRead());
    EXPECT_EQ(stored.back()->mailId(), 100299u) << "new mails are appended";

    // A list stored larger than the cap is cut even when the reply brings nothing new.
    storeList({}, 0);
    MailList big;
    for (uint64_t i = 0; i < 3 * cap; ++i) big.push_back(mail(i + 1, 1, 10 + i));
    MailHelper::setLocalPublicMailList(big);
    MailHelper::setLocalPublicMailListTime(10 + 3 * cap - 1);
    MailHelper::mailListWithPublicMailList({}, {});
    // Times run from 10 to 10 + 3 * cap - 1, so keeping the newest cap leaves times from 10 + 2 *
    // cap, with id 3 * cap the newest.
    expectNewest(3 * cap, 10 + 2 * cap, 10 + 3 * cap - 1);
}

TEST(MailHelperWithoutAccount, ReadsNothingAndStoresNothing) {
    // No account is installed, so the time reads 0 and the setter below stores nothing.
    EXPECT_EQ(MailHelper::localPublicMailListTime(), 0u);
    MailHelper::setLocalPublicMailListTime(5);
    auto merged = MailHelper::mailListWithPublicMailList({mail(1, 1, 100)}, {mail(2, 2, 50)});
    // The merge still returns both mails newest first: 1 (100), then 2 (50).
    EXPECT_EQ(ids(merged), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(MailHelper::localPublicMailListTime(), 0u);
    MailHelper::onPublicMailRead(*merged[0]);
    // The read mark is not applied, not even to the returned object that was passed in.
    EXPECT_FALSE(merged[0]->haveRead());
    mailtest::installAccount("A");
    // Installing A afterwards shows that nothing was written while no account was present.
    EXPECT_TRUE(MailHelper::localPublicMailList().empty());
    EXPECT_EQ(MailHelper::localPublicMailListTime(), 0u);
}
