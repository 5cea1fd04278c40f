// The profile screen: nickname with its 30-day rule, age and gender, against the local game server.
#include <limits>

#include "platform/ui/Resources.h"
#include "screens/account/ChooseHeadView.h"
#include "screens/account/ProfileViewController.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "tests/support/platform/ImageDownloaderServer.h"
#include "tests/support/screens/AccountScreensFixture.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Seconds in a day; the rename cooldown checked below is 30 of them.
constexpr int64_t kDay = 86400;

class ProfileTest : public accounttest::AccountScreensTest {
protected:
    std::shared_ptr<ProfileViewController> openProfile() {
        auto profile = ProfileViewController::create();
        present(profile);
        return profile;
    }
    // Test-clock wall time in whole seconds, the unit in which the rename stamp is stored.
    int64_t now() const { return h.clock->wallMillis() / 1000; }
    // Stores the current account's last rename at the given second, putting the nickname cooldown
    // in effect from then.
    void setLastNameChange(int64_t seconds) { PrefUtils::setPrefWithKey(NEW_CHANGE_NAME_TIME_KEY, seconds, uid); }
    // Opens the nickname field, types `text` and ends editing; waits for an answer when one is due.
    void editNickname(const std::shared_ptr<ProfileViewController>& profile, const std::string& text) {
        // editName opens the field only when no cooldown is running, so the asserts below fail if
        // a caller left one running.
        profile->editName(nullptr);
        auto field = profile->userNameTextField();
        ASSERT_TRUE(field->isEnabled());
        ASSERT_TRUE(field->isFirstResponder());
        field->setText(text);
        // Ending editing is where the nickname is checked and any request is sent.
        field->resignFirstResponder();
    }
    void editAge(const std::shared_ptr<ProfileViewController>& profile, const std::string& text) {
        auto field = profile->userAgeTextField();
        // The age field needs no opening step, but it must accept focus.
        ASSERT_TRUE(field->becomeFirstResponder());
        field->setText(text);
        field->resignFirstResponder();
    }
};

}  // namespace

TEST_F(ProfileTest, ShowsTheAccount) {
    auto user = AccountManager::currentUser();
    // Age 0 is shown as an empty field, and gender 2 selects the female button.
    user->setAge(0);
    user->setGender(2);
    auto profile = openProfile();
    EXPECT_EQ(profile->nameLabel()->text(), user->nickName());
    EXPECT_EQ(profile->userNameTextField()->text(), user->nickName());
    EXPECT_FALSE(profile->userNameTextField()->isEnabled());
    EXPECT_EQ(profile->loginStatusLabel()->text(), "您现在是游客帐号登录");
    EXPECT_EQ(profile->userAgeTextField()->text(), "");
    EXPECT_EQ(profile->userSexFemaleBtn()->backgroundImageForState(ControlState::Normal),
              Resources::image("setting_btn_select"));
    EXPECT_EQ(profile->userSexMaleBtn()->backgroundImageForState(ControlState::Normal),
              Resources::image("setting_btn_normal"));
    EXPECT_EQ(profile->headImageView()->borderColor(), Color::rgb(255, 87, 88));
    settle(0.3);
    screenshot("profile");

    struct Case {
        int64_t loginType;
        const char* text;
    } kinds[] = {{1, "您现在是游客帐号登录"}, {2, "您现在是QQ帐号登录"}, {3, "您现在是微信帐号登录"}};
    for (auto& k : kinds) {
        user->setLoginType(k.loginType);
        // A new screen is built for each case and loaded with view(), so it reads the login type
        // set just before.
        auto screen = ProfileViewController::create();
        screen->view();
        EXPECT_EQ(screen->loginStatusLabel()->text(), k.text);
    }
}

TEST_F(ProfileTest, TheCooldownTextCountsWholeDaysUpAndNeverGoesNegative) {
    // Whole days left, rounded up: 10 days ago leaves 20; 29 days and 1 s leaves 86399 s, shown as
    // 1; exactly 30 days opens; no stamp opens; a stamp 5 days ahead is capped at 30, not 35.
    struct Case {
        const char* name;
        int64_t lastChangeAgo;  // seconds before now; negative: the clock is behind the change
        const char* alert;      // nullptr: the field opens
    } cases[] = {
        {"10 days ago", 10 * kDay, "还需20天才能修改"},
        {"29 days and 1 s ago", 29 * kDay + 1, "还需1天才能修改"},
        {"exactly 30 days ago", 30 * kDay, nullptr},
        {"never", std::numeric_limits<int64_t>::min(), nullptr},
        {"clock 5 days behind the change", -5 * kDay, "还需30天才能修改"},
    };
    auto profile = openProfile();
    for (auto& c : cases) {
        // int64 min stands for "never": the stored pref is cleared with nullptr instead.
        if (c.lastChangeAgo == std::numeric_limits<int64_t>::min())
            PrefUtils::setPrefWithKey(PrefUtils::accountKeyWithKey(NEW_CHANGE_NAME_TIME_KEY, uid), nullptr);
        else
            setLastNameChange(now() - c.lastChangeAgo);
        profile->editName(nullptr);
        if (c.alert) {
            EXPECT_EQ(lastAlertText(), c.alert) << c.name;
            EXPECT_FALSE(profile->userNameTextField()->isEnabled()) << c.name;
            answerAlert(true);
        } else {
            EXPECT_TRUE(alerts().empty()) << c.name;
            EXPECT_TRUE(profile->userNameTextField()->isFirstResponder()) << c.name;
            profile->userNameTextField()->resignFirstResponder();
        }
    }
    // Negative spans show 0 days; one day and one second rounds up to 2.
    EXPECT_EQ(ProfileViewController::timeStrWithSeconds(-1), "0天");
    EXPECT_EQ(ProfileViewController::timeStrWithSeconds(-3 * kDay), "0天");
    EXPECT_EQ(ProfileViewController::timeStrWithSeconds(kDay + 1), "2天");
    // The extreme int64 pair must give exactly the full cooldown, never a wrapped value.
    EXPECT_EQ(ProfileViewController::nameCooldownLeft(std::numeric_limits<int64_t>::max(),
                                                      std::numeric_limits<int64_t>::min()),
              ProfileViewController::kNameCooldownSeconds);
}

TEST_F(ProfileTest, NicknameRulesBeforeAnythingIsSent) {
    auto user = AccountManager::currentUser();
    std::string name = user->nickName();
    // Blanks around the current name count as no change: nothing is sent, no alert shows, and the
    // field keeps the typed text; the other cases alert, and the field goes back to the name.
    struct Case {
        const char* name;
        std::string text;
        const char* alert;  // nullptr: nothing shown
    } cases[] = {
        {"unchanged after trimming", " \t" + name + "\t ", nullptr},
        {"blanks only", " \t ", "昵称不能为空"},
        {"empty", "", "昵称不能为空"},
        {"21 units, an emoji at the end", "一二三四五六七八九十一二三四五六七八九😀", "昵称不能超过20个字符"},
    };
    auto profile = openProfile();
    int64_t before = server->requestCount();
    for (auto& c : cases) {
        editNickname(profile, c.text);
        settle(0.1);
        if (c.alert) {
            EXPECT_EQ(lastAlertText(), c.alert) << c.name;
            answerAlert(true);
        } else {
            EXPECT_TRUE(alerts().empty()) << c.name;
        }
        // After an alert the field shows the account's name again; an accepted unchanged name
        // keeps the raw text.
        EXPECT_EQ(profile->userNameTextField()->text(), c.alert ? name : c.text) << c.name;
        EXPECT_FALSE(profile->userNameTextField()->isEnabled()) << c.name;
    }
    EXPECT_EQ(server->requestCount(), before);
    EXPECT_EQ(user->nickName(), name);
}

TEST_F(ProfileTest, ANicknameOfTwentyUnitsIsSentAndStartsTheCooldown) {
    accounttest::NotificationLog log;
    auto profile = openProfile();
    std::string twenty = "一二三四五六七八九十一二三四五六七八😀";  // 18 + an emoji of 2 units
    editNickname(profile, "  " + twenty + "\t");
    // The name is trimmed to 20 units and accepted, so the limit includes 20.
    ASSERT_TRUE(waitFor([&] { return AccountManager::currentUser()->nickName() == twenty; }));
    EXPECT_EQ(server->lastRequest("user_api/update_user_info")->params.at("nickname"), twenty);
    EXPECT_EQ(profile->nameLabel()->text(), twenty);
    EXPECT_EQ(profile->userNameTextField()->text(), twenty);
    // The stamp is the test clock's current second.
    EXPECT_EQ(PrefUtils::integerPrefForKeyForAccount(NEW_CHANGE_NAME_TIME_KEY, uid), now());
    EXPECT_EQ(log.count("NOTIFICATION_UPDATE_USER_KEY"), 1);
    // The next edit waits for the cooldown.
    profile->editName(nullptr);
    EXPECT_EQ(lastAlertText(), "还需30天才能修改");
}

TEST_F(ProfileTest, TheServersRefusalSetsTheCooldownToItsTime) {
    auto profile = openProfile();
    editNickname(profile, "第一个名字");
    ASSERT_TRUE(waitFor([&] { return AccountManager::currentUser()->nickName() == "第一个名字"; }));
    // Another device changed it: this one does not know, the server does.
    PrefUtils::setPrefWithKey(PrefUtils::accountKeyWithKey(NEW_CHANGE_NAME_TIME_KEY, uid), nullptr);
    int64_t serverTime = server->nowMillis() / 1000;
    editNickname(profile, "第二个名字");
    ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
    EXPECT_EQ(lastAlertText(), "还需30天才能修改");
    int64_t stored = PrefUtils::integerPrefForKeyForAccount(NEW_CHANGE_NAME_TIME_KEY, uid);
    // The stored stamp follows the server's time, within 2 s, not the local clock.
    EXPECT_NEAR(double(stored), double(serverTime), 2);
    EXPECT_EQ(AccountManager::currentUser()->nickName(), "第一个名字");
    EXPECT_EQ(profile->userNameTextField()->text(), "第一个名字");
    EXPECT_FALSE(profile->isSendingName());
}

// A leading signed integer is read: leading blanks are skipped, trailing text is ignored, no
// digits gives 0, and values past int64 saturate at max or min.
TEST(ProfileViewController, AgeIsReadLikeANumberAndSaturates) {
    struct Case {
        const char* text;
        int64_t age;
    } cases[] = {{"25", 25},
                 {"25岁abc", 25},
                 {"  -7", -7},
                 {"+12", 12},
                 {"", 0},
                 {"abc", 0},
                 {"99999999999999999999999", std::numeric_limits<int64_t>::max()},
                 {"-99999999999999999999999", std::numeric_limits<int64_t>::min()}};
    for (auto& c : cases) EXPECT_EQ(ProfileViewController::ageFromText(c.text), c.age) << c.text;
}

TEST_F(ProfileTest, AgeIsSentAndARefusalShowsThePreviousAge) {
    auto user = AccountManager::currentUser();
    auto profile = openProfile();
    editAge(profile, "25abc");
    ASSERT_TRUE(waitFor([&] { return user->age() == 25; }));
    EXPECT_EQ(server->lastRequest("user_api/update_user_info")->params.at("age"), "25");
    EXPECT_EQ(profile->userAgeTextField()->text(), "25");
    // The same value again sends nothing.
    int64_t before = server->requestCount();
    editAge(profile, "25");
    settle(0.1);
    EXPECT_EQ(server->requestCount(), before);
    // An overflowing number saturates; the server refuses it and the old age comes back.
    editAge(profile, "99999999999999999999999");
    ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
    // The saturated value is sent as int64 max; the server refuses it, and both the account and
    // the field keep 25.
    EXPECT_EQ(server->lastRequest("user_api/update_user_info")->params.at("age"),
              std::to_string(std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(user->age(), 25);
    EXPECT_EQ(profile->userAgeTextField()->text(), "25");
    answerAlert(true);
    // An emptied field sends 0.
    editAge(profile, "");
    ASSERT_TRUE(waitFor([&] { return user->age() == 0; }));
    // An empty field sends 0, and the field then shows "0".
    EXPECT_EQ(profile->userAgeTextField()->text(), "0");
}

TEST_F(ProfileTest, GenderIsSentOnceAndARefusalRestoresTheButtons) {
    auto user = AccountManager::currentUser();
    // Gender 0 matches neither button, so the first male press is a real change.
    user->setGender(0);
    auto profile = openProfile();
    auto selected = Resources::image("setting_btn_select");
    auto normal = Resources::image("setting_btn_normal");
    int64_t before = server->requestCount();
    press(profile->userSexMaleBtn());
    press(profile->userSexMaleBtn());  // pressed again before the answer: nothing more is sent
    // The button shows as selected at once, before the server answers.
    EXPECT_EQ(profile->userSexMaleBtn()->backgroundImageForState(ControlState::Normal), selected);
    ASSERT_TRUE(waitFor([&] { return user->gender() == 1; }));
    // Exactly one request for the two presses.
    EXPECT_EQ(server->requestCount(), before + 1);
    EXPECT_EQ(server->lastRequest("user_api/update_user_info")->params.at("gender"), "1");
    // The value the account has: the buttons redraw, nothing is sent.
    press(profile->userSexMaleBtn());
    settle(0.1);
    EXPECT_EQ(server->requestCount(), before + 1);
    // Refused: the buttons show the account's gender again.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Refused);
    press(profile->userSexFemaleBtn());
    // The female button is selected at once, then goes back to normal once the refusal arrives.
    EXPECT_EQ(profile->userSexFemaleBtn()->backgroundImageForState(ControlState::Normal), selected);
    ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
    EXPECT_EQ(user->gender(), 1);
    EXPECT_EQ(profile->userSexMaleBtn()->backgroundImageForState(ControlState::Normal), selected);
    EXPECT_EQ(profile->userSexFemaleBtn()->backgroundImageForState(ControlState::Normal), normal);
}

TEST_F(ProfileTest, AnAvatarStillLoadingNeverReplacesTheOneChosenSince) {
    imagetest::Server pictures;
    // Atomic, because the route handler runs on the image server's thread.
    std::atomic<bool> slowServed{false};
    // The old avatar arrives 300 ms late as a red 8x8 PNG; the chosen one is served at once in
    // blue.
    pictures.routes().Get("/slow.png", [&](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.set_content(imagetest::pngBytes(8, 8, 255, 0, 0), "image/png");
        slowServed = true;
    });
    pictures.routes().Get("/chosen.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(imagetest::pngBytes(8, 8, 0, 0, 255), "image/png");
    });
    pictures.start();
    AccountManager::currentUser()->setHeadImageUrl(pictures.url("/slow.png"));
    auto profile = openProfile();
    // The player picks another head in the chooser before the old avatar has arrived.
    profile->changeHeadImage(nullptr);
    std::shared_ptr<ChooseHeadView> chooser;
    for (auto& v : profile->view()->subviews())
        if (auto c = std::dynamic_pointer_cast<ChooseHeadView>(v)) chooser = c;
    ASSERT_TRUE(chooser);
    // The chooser's callback is called directly with the new URL while the slow download is still
    // pending.
    chooser->chooseCallback()(pictures.url("/chosen.png"));
    auto blue = [&] {
        auto image = profile->headImageView()->image();
        // Reads the first pixel's RGBA bytes: blue when red is 0 and blue is 255.
        return image && image->rgba.size() >= 4 && image->rgba[2] == 255 && image->rgba[0] == 0;
    };
    // Both the late red answer and the blue image must have arrived before the final check means
    // anything.
    ASSERT_TRUE(waitFor([&] { return slowServed.load() && blue(); }));
    settle(0.2);
    // A predicate that is never true just waits another 0.2 s for the late answer to be applied or
    // dropped.
    waitFor([] { return false; }, 0.2);
    EXPECT_TRUE(blue()) << "the late answer for the old URL was dropped";
}
