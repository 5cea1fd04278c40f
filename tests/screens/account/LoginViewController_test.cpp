// The sign-in screen and the profile-completion screen against the local game server.
#include "screens/account/LoginViewController.h"
#include "platform/foundation/Log.h"
#include "platform/net/SocialClient.h"
#include "screens/account/ChooseHeadView.h"
#include "screens/account/CompleteInfoViewController.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "tests/support/screens/AccountScreensFixture.h"

using namespace platform;
using namespace platform::ui;
using platform::net::SocialClient;

namespace {

class LoginTest : public accounttest::AccountScreensTest {
protected:
    // Creates and presents a fresh login screen; the returned pointer is the one later compared
    // against top().
    std::shared_ptr<LoginViewController> openLogin() {
        auto login = LoginViewController::create();
        present(login);
        return login;
    }
    // Marks QQ as installed and stores the account the platform hands back on authorisation, with
    // a token built from the uid, so "qq-one" gives "qq-token-qq-one"; later checks look for that
    // exact token in the request and in the log.
    void configureQQ(const std::string& qqUid) {
        setSetting("qq_installed", "1");
        setSetting("qq_account", nlohmann::json{{"uid", qqUid}, {"access_token", "qq-token-" + qqUid}}.dump());
    }
    // Yields null unless the top screen is a CompleteInfoViewController, so it also serves as the
    // "completion has appeared" probe inside waitFor.
    std::shared_ptr<CompleteInfoViewController> completion() const {
        return std::dynamic_pointer_cast<CompleteInfoViewController>(top());
    }
    // Signs in with QQ as a new platform account and answers the inherit question.
    std::shared_ptr<CompleteInfoViewController> bindNewQQAccount(const std::string& qqUid, bool inherit) {
        configureQQ(qqUid);
        auto login = openLogin();
        press(login->qqLoginBtn());
        // A QQ sign-in for an unknown platform account first asks whether to inherit the visitor's
        // data; EXPECT rather than ASSERT lets the helper still return, and the caller's
        // ASSERT_TRUE on the result stops the test.
        EXPECT_TRUE(waitFor([&] { return lastAlertText() == "是否继承游客数据？"; }));
        // The answer chosen here reaches the server as the bind request's "inherit" parameter, "1"
        // or "0".
        answerAlert(inherit);
        EXPECT_TRUE(waitFor([&] { return completion() != nullptr; }));
        // The completion screen already exists here; settling before returning lets callers read
        // its fields and lay it out.
        settle(0.45);
        return completion();
    }
};

}  // namespace

TEST_F(LoginTest, SignInButtonsFollowTheInstalledApps) {
    // Four installed/not-installed combinations; the tip label shows only when neither sign-in
    // button can.
    struct Case {
        const char* wechat;
        const char* qq;
        bool wechatShown, qqShown, tipShown;
    } cases[] = {{"0", "0", false, false, true},
                 {"0", "1", false, true, false},
                 {"1", "0", true, false, false},
                 {"1", "1", true, true, false}};
    for (auto& c : cases) {
        setSetting("wechat_installed", c.wechat);
        setSetting("qq_installed", c.qq);
        // Each case uses an unpresented screen, and view() is touched so its controls exist before
        // their hidden flags are read.
        auto login = LoginViewController::create();
        login->view();
        // The two settings are streamed into the failure message, so "01" names the QQ-only case.
        EXPECT_EQ(!login->wechatLoginBtn()->isHidden(), c.wechatShown) << c.wechat << c.qq;
        EXPECT_EQ(!login->qqLoginBtn()->isHidden(), c.qqShown) << c.wechat << c.qq;
        EXPECT_EQ(!login->tipLabel()->isHidden(), c.tipShown) << c.wechat << c.qq;
    }
    // The visitor's name is shown, and the avatar is a red-rimmed circle.
    auto login = openLogin();
    EXPECT_EQ(login->nickNameLabel()->text(), AccountManager::currentUser()->nickName());
    // A corner radius of half the width turns the square avatar into a circle.
    EXPECT_EQ(login->headImageView()->cornerRadius(), login->headImageView()->frame().size.width / 2);
    EXPECT_EQ(login->headImageView()->borderWidth(), 2.0);
    EXPECT_EQ(login->headImageView()->borderColor(), Color::rgb(255, 87, 88));
    screenshot("login-both-platforms");
    // The platforms were registered with the configuration's share link.
    std::string link = ConfigHelper::config()->shareUrl();
    ASSERT_FALSE(link.empty());
    // A share posted to each platform with null callbacks must carry the configured share URL;
    // sharePosts().back() is the post just made.
    for (const char* platformName : {"qq", "wxsession"}) {
        SocialClient::postShare(platformName, "t", nullptr, nullptr);
        EXPECT_EQ(SocialClient::sharePosts().back().url, link) << platformName;
    }
}

TEST_F(LoginTest, CancelledAuthorisationDoesNothingAndMayBeTriedAgain) {
    // With no qq_account the authorisation is cancelled, so there must be no request, alert,
    // spinner or screen change.
    setSetting("qq_installed", "1");  // no qq_account: the platform answers "cancelled"
    auto login = openLogin();
    // Sampled after the screen opens, so only traffic caused by the press is counted.
    int64_t before = server->requestCount();
    press(login->qqLoginBtn());
    settle(0.3);
    EXPECT_EQ(SocialClient::authorizeCount("qq"), 1);
    EXPECT_EQ(server->requestCount(), before);
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(ProgressView::shownSpinners().empty());
    EXPECT_EQ(top(), login);
    // The signing-in flag must be cleared on cancel, otherwise the second press would be dropped
    // and the count below would stay at 1.
    EXPECT_FALSE(login->isSigningIn());
    press(login->qqLoginBtn());
    settle(0.3);
    EXPECT_EQ(SocialClient::authorizeCount("qq"), 2);
}

TEST_F(LoginTest, NewQQAccountAsksToInheritThenBindsAndCompletes) {
    // The second pass needs a fresh visitor, because the first pass bound and completed an
    // account.
    for (bool inherit : {true, false}) {
        SCOPED_TRACE(inherit);
        if (!inherit) {
            // The completion stack above the menu is closed before a new visitor is logged in; an
            // empty id from loginVisitor means there is no visitor to bind.
            menu->dismissViewController(false);
            settle(0.1);
            ASSERT_FALSE(loginVisitor().empty());
        }
        // Created at the start of each pass, so the counts below cover only this binding.
        accounttest::NotificationLog log;
        // Captured before binding, because the bind request must name this visitor's uid.
        std::string visitor = AccountManager::currentUser()->userId();
        // A different QQ uid on each pass keeps the second pass from finding the account bound by
        // the first.
        auto screen = bindNewQQAccount(inherit ? "qq-one" : "qq-two", inherit);
        ASSERT_TRUE(screen);
        auto login = server->lastRequest("login_api/qq_login");
        ASSERT_TRUE(login);
        EXPECT_EQ(login->params.at("qq_uid"), inherit ? "qq-one" : "qq-two");
        EXPECT_EQ(login->params.at("access_token"), std::string("qq-token-") + (inherit ? "qq-one" : "qq-two"));
        auto bind = server->lastRequest("login_api/bind");
        ASSERT_TRUE(bind);
        EXPECT_EQ(bind->params.at("inherit"), inherit ? "1" : "0");
        EXPECT_EQ(bind->params.at("uid"), visitor);
        // The bound account is current, stored, and announced.
        auto user = AccountManager::currentUser();
        // Login type 2 is the QQ kind, matching the status text the profile screen shows for 2.
        EXPECT_EQ(user->loginType(), 2);
        EXPECT_EQ(log.count("NOTIFICATION_ACCOUNT_CHANGE_KEY"), 1);
        EXPECT_EQ(log.count("NOTIFICATION_UPDATE_USER_KEY"), 1);
        // The login screen stays under the completion screen.
        EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(screen->presentingViewController()));
        EXPECT_TRUE(screen->tipLabel()->isHidden());
    }
    screenshot("complete-info");
}

TEST_F(LoginTest, KnownQQAccountSignsInAndCloses) {
    // The first binding makes "qq-known" an existing account; the second sign-in with it skips the
    // inherit question and the completion form.
    auto screen = bindNewQQAccount("qq-known", true);
    ASSERT_TRUE(screen);
    std::string bound = AccountManager::currentUser()->userId();
    menu->dismissViewController(false);
    settle(0.1);
    ASSERT_FALSE(loginVisitor().empty());
    accounttest::NotificationLog log;
    auto login = openLogin();
    press(login->qqLoginBtn());
    // Reaching the menu with no alert ever answered shows that the inherit question was not asked.
    ASSERT_TRUE(waitFor([&] { return top() == menu; }));
    EXPECT_EQ(AccountManager::currentUser()->userId(), bound);
    EXPECT_EQ(log.count("NOTIFICATION_ACCOUNT_CHANGE_KEY"), 1);
    EXPECT_EQ(log.count("NOTIFICATION_UPDATE_USER_KEY"), 1);
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(ProgressView::shownSpinners().empty());
}

TEST_F(LoginTest, WeChatSendsTheUnionIdAsItsOpenId) {
    setSetting("wechat_installed", "1");
    // The account carries both a uid and a union_id, so the request shows which of the two becomes
    // the openid.
    setSetting("wechat_account",
               R"({"uid": "wx-user-id", "union_id": "wx-union-id", "access_token": "wx-secret-token"})");
    auto login = openLogin();
    press(login->wechatLoginBtn());
    // The request goes out asynchronously, so the test waits until the server has recorded it.
    ASSERT_TRUE(waitFor([&] { return server->lastRequest("login_api/wechat_login").has_value(); }));
    auto request = server->lastRequest("login_api/wechat_login");
    EXPECT_EQ(request->params.at("openid"), "wx-union-id");
    EXPECT_EQ(request->params.at("access_token"), "wx-secret-token");
}

TEST_F(LoginTest, AFailedLoginShowsWhyAndKeepsTheVisitor) {
    configureQQ("qq-refused");
    auto login = openLogin();
    std::string visitor = AccountManager::currentUser()->userId();
    // The server refuses only the next request, which here is qq_login.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Refused);
    press(login->qqLoginBtn());
    ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
    // rfind with position 0 is a starts-with test; the size check then requires a reason after the
    // prefix.
    EXPECT_EQ(lastAlertText().rfind("登录失败:", 0), 0u) << lastAlertText();
    EXPECT_GT(lastAlertText().size(), std::string("登录失败:").size());
    EXPECT_EQ(AccountManager::currentUser()->userId(), visitor);
    EXPECT_TRUE(ProgressView::shownSpinners().empty());
    EXPECT_EQ(top(), login);
    // The flag must be cleared after the failure so the player can try again.
    EXPECT_FALSE(login->isSigningIn());
}

TEST_F(LoginTest, ASecondTapWhileSigningInSendsNothingMore) {
    configureQQ("qq-twice");
    auto login = openLogin();
    // Both presses arrive before the platform answers.
    login->qqLogin(nullptr);
    login->qqLogin(nullptr);
    press(login->qqLoginBtn());
    ASSERT_TRUE(waitFor([&] { return lastAlertText() == "是否继承游客数据？"; }));
    // The inherit question proves the first sign-in went on; a count of 1 shows the other two were
    // dropped.
    EXPECT_EQ(SocialClient::authorizeCount("qq"), 1);
}

TEST_F(LoginTest, TheAccessTokenNeverReachesTheLog) {
    std::vector<std::string> lines;
    // The sink captures each log line for the whole sign-in, up to the inherit question.
    platform::Log::setSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
    configureQQ("qq-logged");
    auto login = openLogin();
    press(login->qqLoginBtn());
    ASSERT_TRUE(waitFor([&] { return lastAlertText() == "是否继承游客数据？"; }));
    // The sink is cleared before the lines are read, because the lambda holds the local vector by
    // reference and must not outlive it.
    platform::Log::setSink({});
    bool namedAccount = false;
    for (auto& line : lines) {
        EXPECT_EQ(line.find("qq-token-qq-logged"), std::string::npos) << line;
        namedAccount = namedAccount || line.find("platform account") != std::string::npos;
    }
    // At least one line must mention "platform account", so the token check cannot pass on an
    // empty log.
    EXPECT_TRUE(namedAccount);
}

// ---- completion ----

TEST_F(LoginTest, CompletionRefusesEmptyAndLongNicknamesLocally) {
    // Each case is refused on the screen itself: the request count taken before must not change,
    // and the form stays on top.
    auto screen = bindNewQQAccount("qq-names", true);
    ASSERT_TRUE(screen);
    struct Case {
        const char* text;
        const char* alert;  // nullptr: accepted
    } cases[] = {
        {"", "昵称不能为空"},
        {" \t  ", "昵称不能为空"},
        {"一二三四五六七八九十一二三四五六七八九十一", "昵称不能超过20个字符"},
        {"一二三四五六七八九十一二三四五六七八九😀", "昵称不能超过20个字符"},  // 19 + an emoji of 2 units
    };
    // The length is counted in UTF-16 units: 19 CJK characters plus a two-unit emoji make 21 and
    // are refused, although only 20 characters show.
    int64_t before = server->requestCount();
    for (auto& c : cases) {
        screen->nickNameField()->setText(c.text);
        screen->complete(nullptr);
        EXPECT_EQ(lastAlertText(), c.alert) << c.text;
        // Each alert is answered before the next case, so lastAlertText reads the new alert.
        answerAlert(true);
    }
    EXPECT_EQ(server->requestCount(), before);
    EXPECT_EQ(top(), screen);
}

TEST_F(LoginTest, CompletionSendsOnlyWhatChangedAndClosesToTheMenu) {
    // An unchanged name without an avatar sends nothing; an uploaded avatar sends only headimgurl;
    // a new name is trimmed of spaces and tabs and sent.
    struct Case {
        const char* name;
        std::function<std::string()> text;  // the field's text
        bool avatar;                        // an avatar was uploaded on the screen
        bool sends;
        bool sendsNickname;
    } cases[] = {
        {"unchanged, no avatar", [] { return AccountManager::currentUser()->nickName(); }, false, false, false},
        {"unchanged, avatar", [] { return AccountManager::currentUser()->nickName(); }, true, true, false},
        {"new name of 20 units in blanks", [] { return std::string(" \t一二三四五六七八九十一二三四五六七八😀 "); },
         false, true, true},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case after the first needs a new visitor, because the previous case closed to the
        // menu as the bound account.
        if (n++ > 0) {
            ASSERT_FALSE(loginVisitor().empty());
        }
        // n is already incremented by the condition above, so the uids run qq-change-1, -2, -3.
        auto screen = bindNewQQAccount("qq-change-" + std::to_string(n), true);
        ASSERT_TRUE(screen);
        auto user = AccountManager::currentUser();
        std::string oldName = user->nickName(), oldAvatar = user->headImageUrl();
        // A picture of the server's own: it takes no other avatar.
        std::string avatarUrl = server->baseUrl() + "res/skin2_avatar.png";
        if (c.avatar) screen->avatarUpdated(nullptr, avatarUrl);
        accounttest::NotificationLog log;
        int64_t before = server->requestCount();
        screen->nickNameField()->setText(c.text());
        // Test-clock seconds taken before sending, the lower bound for the rename stamp.
        const int64_t sentAt = h.clock->wallMillis() / 1000;
        screen->complete(nullptr);
        ASSERT_TRUE(waitFor([&] { return top() == menu; }));
        // A no-op completion still closes to the menu, but it sends no request and posts no reload
        // notification.
        if (!c.sends) {
            EXPECT_EQ(server->requestCount(), before);
            EXPECT_EQ(log.count("NOTIFICATION_RELOAD_USER_AND_ALERT_COIN_CHANGE_KEY"), 0);
            continue;
        }
        auto update = server->lastRequest("user_api/update_user_info");
        ASSERT_TRUE(update);
        // Each parameter appears only when its value changed, so the count is exactly 0 or 1.
        EXPECT_EQ(update->params.count("nickname"), c.sendsNickname ? 1u : 0u);
        EXPECT_EQ(update->params.count("headimgurl"), c.avatar ? 1u : 0u);
        // The case's text without " \t" in front and the trailing space: 18 CJK characters plus a
        // two-unit emoji, exactly 20 units, so the limit includes 20.
        std::string trimmed = "一二三四五六七八九十一二三四五六七八😀";
        EXPECT_EQ(user->nickName(), c.sendsNickname ? trimmed : oldName);
        if (c.sendsNickname) {
            EXPECT_EQ(update->params.at("nickname"), trimmed);
        }
        EXPECT_EQ(user->headImageUrl(), c.avatar ? avatarUrl : oldAvatar);
        // The per-account rename stamp, in seconds, is written only when a nickname was sent.
        auto stamp = PrefUtils::prefForKey(NEW_CHANGE_NAME_TIME_KEY, user->userId());
        EXPECT_EQ(stamp.has_value(), c.sendsNickname);
        if (stamp) {
            // Written when the answer came, which a busy machine may take a second of the
            // test clock to deliver.
            EXPECT_GE(stamp->get<int64_t>(), sentAt);
            EXPECT_LE(stamp->get<int64_t>(), h.clock->wallMillis() / 1000);
        }
        EXPECT_EQ(log.count("NOTIFICATION_UPDATE_USER_KEY"), 1);
        EXPECT_EQ(log.count("NOTIFICATION_RELOAD_USER_AND_ALERT_COIN_CHANGE_KEY"), 1);
    }
}

TEST_F(LoginTest, ARefusedCompletionStaysOpenAndChangesNothing) {
    auto screen = bindNewQQAccount("qq-refused-completion", true);
    ASSERT_TRUE(screen);
    auto user = AccountManager::currentUser();
    std::string oldName = user->nickName();
    accounttest::NotificationLog log;
    // Only the first of the two taps reaches the server, and the server refuses it.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Refused);
    screen->nickNameField()->setText("新名字");
    screen->complete(nullptr);
    screen->complete(nullptr);  // a second tap while the first is out sends nothing
    ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
    EXPECT_EQ(user->nickName(), oldName);
    // No stamp is stored after a refused rename, so no cooldown starts.
    EXPECT_FALSE(PrefUtils::prefForKey(NEW_CHANGE_NAME_TIME_KEY, user->userId()).has_value());
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(log.count("NOTIFICATION_RELOAD_USER_AND_ALERT_COIN_CHANGE_KEY"), 0);
    // The player corrects and sends again: it goes through.
    answerAlert(true);
    screen->complete(nullptr);
    ASSERT_TRUE(waitFor([&] { return top() == menu; }));
    EXPECT_EQ(user->nickName(), "新名字");
}

TEST_F(LoginTest, DismissToAClassNoScreenHasClosesNothing) {
    auto screen = bindNewQQAccount("qq-dismiss", true);
    ASSERT_TRUE(screen);
    // A class name that matches no screen in the stack leaves everything open.
    screen->dismissToViewController("NoSuchViewController");
    settle(0.45);
    EXPECT_EQ(top(), screen);
    // kMenuClassName unwinds both the completion and the login screens down to the menu.
    screen->dismissToViewController(CompleteInfoViewController::kMenuClassName);
    settle(0.45);
    EXPECT_EQ(top(), menu);
}

TEST_F(LoginTest, ScreensStayCentredInAResizedWindowAndTheFormClearsTheKeyboard) {
    // Only QQ is installed, so a single sign-in button is centred.
    setSetting("qq_installed", "1");
    auto login = openLogin();
    h.window->resize({1600, 900});
    settle(0.1);
    h.window->layoutTree();
    Rect avatar = login->headImageView()->convertRectToView(login->headImageView()->bounds(), nullptr);
    // Half of the 1600-point width.
    EXPECT_DOUBLE_EQ(avatar.midX(), 800);
    Rect qq = login->qqLoginBtn()->convertRectToView(login->qqLoginBtn()->bounds(), nullptr);
    EXPECT_LT(qq.maxY(), 900);
    EXPECT_DOUBLE_EQ(qq.midX(), 800) << "a single sign-in button sits in the middle";
    screenshot("login-1600x900");
    // The window returns to 1136x640 before the completion part, whose keyboard bound below uses
    // 640.
    h.window->resize({1136, 640});
    menu->dismissViewController(false);
    settle(0.1);

    auto screen = bindNewQQAccount("qq-keyboard", true);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->nickNameField()->becomeFirstResponder());
    settle(0.6);
    h.window->layoutTree();
    Rect field = screen->nickNameField()->convertRectToView(screen->nickNameField()->bounds(), nullptr);
    // 640 less a keyboard of 162 and a 10-point margin, plus half a point for rounding: the
    // field's bottom must be at or above 468.5.
    EXPECT_LE(field.maxY(), 640 - 162 - 10 + 0.5) << "the field sits above the keyboard";
    screenshot("complete-info-keyboard");
}

TEST_F(LoginTest, WhileTheKeyboardShowsTheFieldAndTheActionThatEndsTheFormStayAboveItAndWork) {
    int n = 0;
    // The keyboard's top is the height less 162: 478 on the 640 canvas and 690 on the 852 canvas.
    for (Size canvas : {Size{1136, 640}, Size{1136, 852}}) {
        SCOPED_TRACE(canvas.height);
        // The second canvas needs a new visitor, because the first pass ended at the menu as the
        // bound account.
        if (n++ > 0) {
            ASSERT_FALSE(loginVisitor().empty());
        }
        h.window->resize(canvas);
        auto screen = bindNewQQAccount("qq-keyboard-" + std::to_string(n), true);
        ASSERT_TRUE(screen);
        // A press goes through the touch path to start editing, unlike a direct
        // becomeFirstResponder.
        press(screen->nickNameField());
        ASSERT_TRUE(screen->nickNameField()->isEditing());
        settle(0.6);
        ASSERT_TRUE(screen->keyboardIsShowing());
        h.window->layoutTree();
        const Rect keyboard = h.window->keyboardView()->frame();
        EXPECT_DOUBLE_EQ(keyboard.minY(), canvas.height - 162);
        auto onScreen = [&](const std::shared_ptr<View>& v) { return v->convertRectToView(v->bounds(), nullptr); };
        const Rect field = onScreen(screen->nickNameField());
        const Rect done = onScreen(screen->completeBtn());
        EXPECT_GE(field.minY(), 0);
        EXPECT_LE(field.maxY(), keyboard.minY());
        EXPECT_GE(done.minY(), 0);
        EXPECT_LE(done.maxY(), keyboard.minY()) << "\"完成\" is not under the keyboard";
        screenshot("complete-info-keyboard-" + std::to_string(int(canvas.height)));

        // A click on "完成" while the keyboard shows ends the form.
        h.window->textInput("键盘上的名字" + std::to_string(n));
        press(screen->completeBtn());
        EXPECT_TRUE(waitFor([&] { return top() == menu; }));
        EXPECT_EQ(AccountManager::currentUser()->nickName(), "键盘上的名字" + std::to_string(n));
        // If the press did not close the form, it is closed by hand so the next pass starts from
        // the menu.
        if (top() != menu) menu->dismissViewController(false);
        settle(0.5);
    }
    // The default size is restored for the tests that follow.
    h.window->resize({1136, 640});
}

TEST_F(LoginTest, EscapeClosesTheChooserThenTheScreenButNeverTheForm) {
    // Escape takes effect in order: the avatar chooser closes first; the alert takes the next
    // press; the third press closes the login screen; on the completion form it does nothing.
    auto login = openLogin();
    login->headBtnPressed(nullptr);
    settle(0.2);
    auto chooserShown = [&] {
        // The chooser is looked for only among the login view's direct subviews.
        for (auto& v : login->view()->subviews())
            if (std::dynamic_pointer_cast<ChooseHeadView>(v)) return true;
        return false;
    };
    ASSERT_TRUE(chooserShown());
    h.window->pressBegan(Press::Escape);
    h.window->pressEnded(Press::Escape);
    EXPECT_FALSE(chooserShown());
    EXPECT_EQ(top(), login);
    // An alert takes Escape as its only button's answer, and the screen stays.
    ConfirmView::showInView(login->view(), "提示");
    h.window->pressBegan(Press::Escape);
    h.window->pressEnded(Press::Escape);
    settle(0.45);
    EXPECT_EQ(top(), login);
    for (auto& v : login->view()->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<ConfirmView>(v));
    h.window->pressBegan(Press::Escape);
    h.window->pressEnded(Press::Escape);
    settle(0.45);
    EXPECT_EQ(top(), menu);

    // The helper opens a new login screen above the menu before binding.
    auto screen = bindNewQQAccount("qq-escape", true);
    ASSERT_TRUE(screen);
    h.window->pressBegan(Press::Escape);
    h.window->pressEnded(Press::Escape);
    settle(0.45);
    EXPECT_EQ(top(), screen) << "the completion form has no way back";
}

TEST_F(LoginTest, AReplyWithAnEmptyUidIsNotInstalled) {
    auto login = openLogin();
    std::string visitor = AccountManager::currentUser()->userId();
    accounttest::NotificationLog log;
    // The reply is fed straight to the handler; a user_info with an empty uid is refused with the
    // failure alert before any account is installed.
    login->handleLoginResult(nlohmann::json{{"sid", "s"}, {"login_type", 2}, {"user_info", {{"uid", ""}}}});
    EXPECT_EQ(lastAlertText(), "登录失败:应用出错");
    EXPECT_EQ(AccountManager::currentUser()->userId(), visitor);
    // No update notification is posted, because the visitor was never replaced.
    EXPECT_EQ(log.count("NOTIFICATION_UPDATE_USER_KEY"), 0);
    settle(0.45);
    EXPECT_EQ(top(), login);
}
