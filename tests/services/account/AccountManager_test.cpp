#include "services/account/AccountManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Directories.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Preferences.h"
#include "services/config/ConfigHelper.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"

using nlohmann::json;

namespace {

json payload(const std::string& uid, const std::string& sid = "sid-1") {
    return json{{"login_type", 1},
                {"sid", sid},
                {"skin", json::array({1})},
                {"user_info", {{"uid", uid}, {"nickname", "阿蛇"}, {"coin", 50}, {"gender", 2}, {"age", "18"}}}};
}

class AccountManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ConfigHelper::setConfigWithDict(
            json{{"skins", json::array({json{{"skin_id", 1}}, json{{"skin_id", 2}}, json{{"skin_id", 3}}})}});
        m_token = platform::NotificationCenter::defaultCenter().addObserver(
            NOTIFICATION_ACCOUNT_CHANGE_KEY, [this](const platform::Notification&) { ++m_changes; });
    }
    int m_changes = 0;
    platform::ObserverToken m_token;
};

}  // namespace

TEST_F(AccountManagerTest, RefreshAndLoginFollowTheInstallRules) {
    struct Case {
        const char* name;
        std::optional<std::string> current;  // installed first by a login
        std::optional<std::string> stored;   // SNAKE_USER_ID_KEY before anything is installed
        std::string reply;
        bool isLogin;
        bool installed;
    } cases[] = {
        {"refresh for another account is dropped", "A", std::nullopt, "B", false, false},
        {"refresh for the current account", "A", std::nullopt, "A", false, true},
        {"launch refresh of the stored account", std::nullopt, "A", "A", false, true},
        {"launch refresh with nothing stored", std::nullopt, std::nullopt, "A", false, false},
        {"launch refresh for another stored account", std::nullopt, "B", "A", false, false},
        {"login for another account", "A", std::nullopt, "B", true, true},
        {"login for the same account", "A", std::nullopt, "A", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountManager::resetForTesting();
        PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, nullptr);
        if (c.stored) PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, *c.stored);
        if (c.current) {
            ASSERT_TRUE(AccountManager::setUserWithDict(payload(*c.current, "old"), true));
        }
        m_changes = 0;

        EXPECT_EQ(AccountManager::setUserWithDict(payload(c.reply, "new"), c.isLogin), c.installed);
        EXPECT_EQ(m_changes, c.installed && c.isLogin ? 1 : 0);
        if (c.installed) {
            EXPECT_EQ(AccountManager::currentUser()->userId(), c.reply);
            EXPECT_EQ(PrefUtils::prefForKey(SNAKE_USER_ID_KEY), json(c.reply));
            EXPECT_EQ(PrefUtils::prefForKey(USER_SID_KEY), json("new"));
        } else if (c.current) {
            EXPECT_EQ(AccountManager::currentUser()->userId(), *c.current);
            EXPECT_EQ(PrefUtils::prefForKey(USER_SID_KEY), json("old"));
        }
    }
}

TEST_F(AccountManagerTest, APayloadWithoutAUidNeverReplacesTheStoredAccount) {
    ASSERT_TRUE(AccountManager::setUserWithDict(payload("A", "sid-A"), true));
    m_changes = 0;
    for (json broken : {json::object(), json{{"sid", "x"}}, json{{"user_info", {{"uid", ""}}}},
                        json{{"user_info", {{"uid", 42}}}}, json::array()}) {
        EXPECT_FALSE(AccountManager::setUserWithDict(broken, true)) << broken.dump();
    }
    EXPECT_EQ(m_changes, 0);
    EXPECT_EQ(AccountManager::currentUser()->userId(), "A");
    EXPECT_EQ(PrefUtils::prefForKey(SNAKE_USER_ID_KEY), json("A"));
    EXPECT_EQ(PrefUtils::prefForKey(USER_SID_KEY), json("sid-A"));
}

// The "uid" and "sid" go back with every later request: one the server could not read again
// (too long for a form, a NUL, broken UTF-8) is refused where it arrives, not stored.
TEST_F(AccountManagerTest, AnIdOrSidThatCouldNotBeSentBackIsNeverInstalled) {
    struct Case {
        const char* name;
        std::string uid;
        std::string sid;
        bool installed;
        bool loginOnly = false;  // a refresh must name the current account, which a bad uid never is
    } cases[] = {
        {"the server's own shape", "100001", "0123456789abcdef0123456789abcdef", true},
        {"a sid at the limit", "B", std::string(1024, 's'), true},
        {"a sid one byte above it", "B", std::string(1025, 's'), false},
        {"a sid of 20,000 bytes", "B", std::string(20000, 's'), false},
        {"a sid with a NUL", "B", std::string("ab\0cd", 5), false},
        {"a sid with a line break", "B", "ab\ncd", false},
        {"a sid of broken UTF-8", "B", "ab\xff\xfe", false},
        {"a uid of 9,000 bytes", std::string(9000, '7'), "sid-B", false, true},
        {"a uid with a NUL", std::string("1\0", 2), "sid-B", false, true},
    };
    for (bool isLogin : {true, false}) {
        for (const auto& c : cases) {
            if (c.loginOnly && !isLogin) continue;
            SCOPED_TRACE(std::string(c.name) + (isLogin ? " (login)" : " (refresh)"));
            AccountManager::resetForTesting();
            ASSERT_TRUE(AccountManager::setUserWithDict(payload(isLogin ? "A" : c.uid, "sid-A"), true));
            m_changes = 0;
            EXPECT_EQ(AccountManager::setUserWithDict(payload(c.uid, c.sid), isLogin), c.installed);
            auto stored = PrefUtils::prefForKey(USER_SID_KEY);
            if (c.installed) {
                EXPECT_EQ(AccountManager::currentUser()->sid(), c.sid);
                EXPECT_EQ(stored, json(c.sid));
            } else {
                EXPECT_EQ(m_changes, 0);
                EXPECT_EQ(AccountManager::currentUser()->sid(), "sid-A") << "the account before it stays";
                EXPECT_EQ(stored, json("sid-A"));
            }
        }
    }
}

TEST_F(AccountManagerTest, AStoredSidThatCouldNotBeSentBackReadsAsNone) {
    AccountManager::resetForTesting();
    PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, "A");
    PrefUtils::setPrefWithKey(USER_SID_KEY, std::string(20000, 's'));
    EXPECT_FALSE(AccountManager::currentUserSid()) << "the next launch logs a visitor in instead";
    PrefUtils::setPrefWithKey(USER_SID_KEY, "sid-A");
    EXPECT_EQ(AccountManager::currentUserSid(), "sid-A");
}

TEST_F(AccountManagerTest, AnEmptySidRemovesTheStoredSid) {
    PrefUtils::setPrefWithKey(USER_SID_KEY, "stale");
    json p = payload("A");
    p.erase("sid");
    ASSERT_TRUE(AccountManager::setUserWithDict(p, true));
    EXPECT_FALSE(PrefUtils::prefForKey(USER_SID_KEY).has_value());
    EXPECT_EQ(AccountManager::currentUserSid(), "");  // the current user's, even when empty
}

TEST_F(AccountManagerTest, UserFieldsAndOwnedSkinsComeFromThePayload) {
    json p = payload("A");
    p["skin"] = json::array({3, 3, 99, "2"});
    p["user_info"]["push_id"] = "reg-1";
    auto user = User::userWithDict(p);
    EXPECT_EQ(user->skinIdArr(), (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(user->nickName(), "阿蛇");
    EXPECT_EQ(user->coin(), 50);
    EXPECT_EQ(user->age(), 18);
    EXPECT_EQ(user->gender(), 2);
    EXPECT_EQ(user->loginType(), 1);
    EXPECT_EQ(user->pushId(), "reg-1");

    user->addSkinId(3);
    EXPECT_EQ(user->skinIdArr(), (std::vector<int64_t>{2, 3, 3}));

    ConfigHelper::resetForTesting();
    EXPECT_TRUE(User::userWithDict(p)->skinIdArr().empty());  // no configuration: nothing owned
}

namespace stored_account_test {

// The files the preferences were copied to before a stored account was replaced.
std::vector<std::filesystem::path> accountCopies() {
    std::vector<std::filesystem::path> found;
    const auto folder = platform::Preferences::standard().path().parent_path();
    if (!std::filesystem::exists(folder)) return found;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("preferences.json.replaced-account-", 0) == 0) found.push_back(e.path());
    return found;
}

// A preferences file written by hand or by another program may hold the id as a number: the
// account is still the player's, and the launch refreshes it.
TEST_F(AccountManagerTest, AStoredIdIsReadWhereItIsAnIdWhateverItsJsonType) {
    struct Case {
        json stored;
        std::optional<std::string> id;
    } cases[] = {
        {json("100013"), "100013"},       {json(100013), "100013"},   {json(-7), "-7"},
        {json(100013.5), std::nullopt},   {json(true), std::nullopt}, {json::object(), std::nullopt},
        {json::array({1}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        AccountManager::resetForTesting();
        PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, c.stored);
        PrefUtils::setPrefWithKey(USER_SID_KEY, json(424242));
        EXPECT_EQ(AccountManager::currentUserId(), c.id);
        EXPECT_EQ(AccountManager::currentUserSid(), "424242");
    }

    // The launch refresh of an id stored as a number installs the account and keeps it.
    AccountManager::resetForTesting();
    PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, json(100013));
    ASSERT_TRUE(AccountManager::setUserWithDict(payload("100013", "sid-1"), false));
    EXPECT_EQ(PrefUtils::prefForKey(SNAKE_USER_ID_KEY), json("100013"));
    EXPECT_TRUE(accountCopies().empty());
}

// The first install of a process that replaces a stored account other than the installed one
// (one the launch could not use) copies the preferences aside first, with a line in the log.
TEST_F(AccountManagerTest, AStoredAccountIsCopiedAsideBeforeAnotherReplacesIt) {
    struct Case {
        const char* name;
        std::optional<json> stored;
        bool installedBefore;  // an account this process installed is current
        bool copied;
    } cases[] = {
        {"an id of an unreadable type", json::object({{"id", 100013}}), false, true},
        {"another account's id", json("100001"), false, true},
        {"no stored account", std::nullopt, false, false},
        {"the same account's id as a number", json(100013), false, false},
        {"the account this process installed", json("100001"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& file : accountCopies()) std::filesystem::remove(file);
        AccountManager::resetForTesting();
        PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, nullptr);
        if (c.installedBefore) {
            ASSERT_TRUE(AccountManager::setUserWithDict(payload("100001", "sid-0"), true));
        }
        if (c.stored) PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, *c.stored);
        PrefUtils::setPrefWithKey(USER_SID_KEY, "sid-old");
        std::vector<std::string> warnings;
        platform::Log::setSink([&](platform::LogLevel level, const std::string& line) {
            if (level == platform::LogLevel::Warning && line.find("stored account") != std::string::npos)
                warnings.push_back(line);
        });

        ASSERT_TRUE(AccountManager::setUserWithDict(payload("100013", "sid-new"), true));
        platform::Log::setSink({});
        EXPECT_EQ(PrefUtils::prefForKey(SNAKE_USER_ID_KEY), json("100013"));
        const auto copies = accountCopies();
        ASSERT_EQ(copies.size(), c.copied ? 1u : 0u);
        EXPECT_EQ(warnings.size(), c.copied ? 1u : 0u);
        if (c.copied) {
            std::string text;
            ASSERT_TRUE(platform::readFile(copies[0], text));
            auto kept = platform::jsonutil::parse(text);
            ASSERT_TRUE(kept);
            EXPECT_EQ((*kept)[SNAKE_USER_ID_KEY], *c.stored);
            EXPECT_EQ((*kept)[USER_SID_KEY], json("sid-old"));
            EXPECT_NE(warnings[0].find(copies[0].string()), std::string::npos) << "the line names the copy";
        }
    }
}

// Where no copy can be made, the stored account stays for the whole process.
TEST_F(AccountManagerTest, AStoredAccountThatCannotBeCopiedAsideIsNeverWrittenOver) {
    auto clock = std::make_shared<platform::ManualClock>();
    platform::Clock::install(clock);
    // Something the copy cannot replace stands where it would go.
    const auto prefs = platform::Preferences::standard().path();
    std::filesystem::create_directories(prefs.string() + ".replaced-account-" + std::to_string(clock->wallMillis()) +
                                        "/kept");
    AccountManager::resetForTesting();
    PrefUtils::setPrefWithKey(SNAKE_USER_ID_KEY, json::object());
    PrefUtils::setPrefWithKey(USER_SID_KEY, "sid-old");
    int errors = 0;
    platform::Log::setSink(
        [&](platform::LogLevel level, const std::string&) { errors += level == platform::LogLevel::Error; });
    ASSERT_TRUE(AccountManager::setUserWithDict(payload("100013", "sid-new"), true));
    ASSERT_TRUE(AccountManager::setUserWithDict(payload("100013", "sid-newer"), false));
    platform::Log::setSink({});
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(AccountManager::currentUser()->sid(), "sid-newer") << "the account is used all the same";
    platform::Preferences::standard().reloadForTesting();
    EXPECT_EQ(PrefUtils::prefForKey(SNAKE_USER_ID_KEY), json::object());
    EXPECT_EQ(PrefUtils::prefForKey(USER_SID_KEY), json("sid-old"));
}

// A preferences file near its limit whose account this game cannot use, over three launches
// that each log a new visitor in: the account is kept aside once, never in a file over the
// limit, and a refused write is said once per launch. A small limit stands for the 64 MiB one.
TEST_F(AccountManagerTest, ANearLimitFileWithAnUnusableAccountIsKeptAsideOnceOverThreeLaunches) {
    constexpr uint64_t kLimit = 64 * 1024;
    auto& prefs = platform::Preferences::standard();
    struct Restore {
        ~Restore() { platform::Preferences::standard().setMaxFileBytesForTesting(0); }
    } restore;
    prefs.setMaxFileBytesForTesting(kLimit);
    auto clock = std::make_shared<platform::ManualClock>();
    platform::Clock::install(clock);
    const std::string newSid = "sid-" + std::string(200, 'n');
    // The stored values with `filler` bytes of public mails, in the form the store writes them.
    auto values = [](size_t filler) {
        return json{{SNAKE_USER_ID_KEY, true},
                    {USER_SID_KEY, "sid-old"},
                    {"LocalPublicMailListKey_100013", std::string(filler, 'm')}};
    };
    auto written = [](const json& v) { return v.dump(1, '\t'); };
    const size_t compactBytes = values(0).dump().size(), writtenBytes = written(values(0)).size();
    struct Case {
        const char* name;
        std::string file;
        bool copyOver;  // the values, written as the store writes them, are over the limit
    } cases[] = {
        // Written compactly by another program: kept as the store writes, it would be over the limit.
        {"a copy would be over the limit", values(kLimit - compactBytes - 8).dump(), true},
        // Kept as it stands it fits; with the new account it would not, so it is never written.
        {"the copy fits but not the new account", written(values(kLimit - writtenBytes - 2)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.file.size(), kLimit);
        ASSERT_EQ(written(json::parse(c.file)).size() > kLimit, c.copyOver);
        for (const auto& file : accountCopies()) std::filesystem::remove(file);
        ASSERT_TRUE(platform::writeFileAtomically(prefs.path(), c.file));
        for (int launch = 0; launch < 3; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch + 1));
            clock->advance(60);
            prefs.reloadForTesting();
            AccountManager::resetForTesting();
            int refusals = 0;
            platform::Log::setSink([&](platform::LogLevel, const std::string& line) {
                refusals += line.find("not written") != std::string::npos;
            });
            // The loading screen: the stored account refreshed, or a new visitor logged in.
            auto id = AccountManager::currentUserId();
            auto sid = AccountManager::currentUserSid();
            if (id && sid && !id->empty())
                ASSERT_TRUE(AccountManager::setUserWithDict(payload(*id, *sid), false));
            else
                ASSERT_TRUE(AccountManager::setUserWithDict(payload(std::to_string(200000 + launch), newSid), true));
            // More writes of a start.
            PrefUtils::setPrefWithKey(HELP_HAVE_SEEN_KEY, true);
            PrefUtils::setPrefWithKey(BEST_ITEM_LIMIT_NAME, "阿蛇");
            PrefUtils::setPrefWithKey(BEST_ITEM_LIMIT_SCORE, 100 + launch);
            platform::Log::setSink({});
            EXPECT_LE(refusals, 1);
        }
        const auto copies = accountCopies();
        EXPECT_EQ(copies.size(), 1u);
        for (const auto& copy : copies) EXPECT_LE(std::filesystem::file_size(copy), kLimit) << copy;
        std::string text;
        ASSERT_FALSE(copies.empty());
        ASSERT_TRUE(platform::readFile(copies[0], text));
        auto kept = platform::jsonutil::parse(text);
        ASSERT_TRUE(kept);
        EXPECT_EQ((*kept)[SNAKE_USER_ID_KEY], json(true)) << "the account replaced";
    }
}

}  // namespace stored_account_test
