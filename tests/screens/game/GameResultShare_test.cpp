// The end panel's share against the local game server: the QR code, the platform sheet, the
// copy-and-open path and the direct post of the result card, and the failures on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/Settings.h"
#include "platform/net/SocialClient.h"
#include "screens/kit/ProgressView.h"
#include "screens/share/SharePasteTipView.h"
#include "screens/share/SharePlatformView.h"
#include "services/cache/ImageDownloader.h"
#include "tests/support/screens/GameScreenFixture.h"
#include "tests/support/screens/ShareTestSupport.h"
#include "tests/support/services/GameServerFixture.h"

using namespace platform;
using namespace platform::ui;
using platform::net::SocialClient;
using sharetest::find;

namespace {

// Each test starts at the end panel of a finished game, logged in as a visitor, with the share
// state cleared and every URL the app tries to open recorded in `opened`, so a test only presses
// share and checks what followed.
class GameResultShareTest : public nettest::GameServerTest {
protected:
    void SetUp() override {
        nettest::GameServerTest::SetUp();
        loginVisitor();
        // The skins go in before the server config, which is told to keep them, so the result card
        // has pictures to draw.
        scenefixture::installSkins(4);  // the server's skins have no pictures here
        sharetest::installServerConfig(/*keepSkins=*/true);
        ASSERT_FALSE(ConfigHelper::config()->shareTitle().empty());
        // Clears recorded posts so that sharePosts() holds only this test's posts.
        SocialClient::resetShareForTesting();
        // This opener records each URL and reports success; the first test later swaps in one that
        // fails, to reach the "cannot open" toast.
        Application::shared().setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        s.present();
        panel = s.playToTheEnd();
        ASSERT_TRUE(panel);
        s.h.advance(0.2);
    }
    void TearDown() override {
        // Undoes the WeChat variable that ADirectPostCarriesTheResultCard sets; it must be unset
        // before Settings reloads, or the next test would still see WeChat installed.
        unsetenv("COILTREK_WECHAT_INSTALLED");
        Settings::reload();
        nettest::GameServerTest::TearDown();
    }
    ViewPtr root() { return s.game->view(); }
    // Presses share and waits for the request (and the download) to settle.
    void share() {
        s.press(panel->shareBtn());
        // Exactly one spinner right after the press, then none: the wait ends only once the
        // request and the QR download have settled.
        EXPECT_EQ(ProgressView::shownSpinners().size(), 1u) << "the spinner shows while it loads";
        EXPECT_TRUE(sharetest::waitFor([] { return ProgressView::shownSpinners().empty(); }));
    }

    gametest::GameScreen s;
    std::shared_ptr<GameEndView> panel;
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(GameResultShareTest, CopyAndOpenWhereTheServerAsksForItThenShareAgain) {
    share();
    auto sheet = find<SharePlatformView>(root());
    ASSERT_TRUE(sheet) << sharetest::lastToast(root());
    // Without the WeChat variable, only the Weibo entry is offered.
    EXPECT_EQ(sheet->platforms(), std::vector<std::string>{"sina"});
    EXPECT_TRUE(panel->superview()) << "the panel stays";
    // The sheet's first button is its only platform, sina.
    sheet->platformClicked(sheet->panel()->subviews()[0].get());
    const auto config = ConfigHelper::config();
    // The pasteboard holds the configured title and URL joined by one space.
    EXPECT_EQ(Pasteboard::string(), config->shareTitle() + " " + config->shareUrl());
    auto paste = find<SharePasteTipView>(root());
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->confirmBtn()->currentTitle(), "去微博分享");
    paste->confirm(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"sinaweibo://"});
    EXPECT_TRUE(SocialClient::sharePosts().empty()) << "the card is not used on this path";
    EXPECT_EQ(sharetest::lastToast(root()), "") << "opened: nothing to say";

    // An app that cannot be opened is a toast.
    Application::shared().setURLOpener([](const std::string&) { return false; });
    s.h.advance(1.0);
    share();
    sheet = find<SharePlatformView>(root());
    ASSERT_TRUE(sheet);
    sheet->platformClicked(sheet->panel()->subviews()[0].get());
    paste = find<SharePasteTipView>(root());
    ASSERT_TRUE(paste);
    paste->confirm(nullptr);
    EXPECT_EQ(sharetest::lastToast(root()), "无法打开微博");

    // Each press asks again; the image comes from the cache.
    const int64_t before = server->requestCount();
    // The count is taken after the earlier shares, so it measures this press alone: one request to
    // the server, and no second request for the image.
    share();
    EXPECT_EQ(server->requestCount(), before + 1);
    EXPECT_TRUE(find<SharePlatformView>(root()));
}

TEST_F(GameResultShareTest, ADirectPostCarriesTheResultCard) {
    // Settings reads the variable only on reload, so the reload must follow setenv; the sheet then
    // offers three platforms.
    setenv("COILTREK_WECHAT_INSTALLED", "1", 1);
    Settings::reload();
    share();
    auto sheet = find<SharePlatformView>(root());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->platforms(), (std::vector<std::string>{"wxtimeline", "wxsession", "sina"}));
    // Button 1 is wxsession, by the order asserted on the line above.
    sheet->platformClicked(sheet->panel()->subviews()[1].get());
    const auto posts = SocialClient::sharePosts();
    ASSERT_EQ(posts.size(), 1u);
    const auto& post = posts[0];
    const auto config = ConfigHelper::config();
    EXPECT_EQ(post.platform, "wxsession");
    EXPECT_EQ(post.title, config->shareTitle());
    EXPECT_EQ(post.text, config->shareText());
    EXPECT_EQ(post.url, config->shareUrl());
    EXPECT_EQ(post.weChatMessageType, SocialClient::kWeChatMessageImage);
    // The card is posted at 360 by 480, and its hash must be nonzero.
    EXPECT_EQ(post.imageWidth, 360) << "the card's size from its layout";
    EXPECT_EQ(post.imageHeight, 480);
    EXPECT_NE(post.imageHash, 0u);
    EXPECT_FALSE(find<SharePasteTipView>(root()));
}

TEST_F(GameResultShareTest, FailuresAreToastsAndThePanelStays) {
    // Each case makes only the next server reply misbehave; a refused connection has no fixed
    // toast, so any non-empty text passes.
    struct Case {
        const char* what;
        gameserver::GameServer::Misbehave how;
        std::string toast;
    } cases[] = {
        {"refused", gameserver::GameServer::Misbehave::Refused, ""},
        {"no QR address in the reply", gameserver::GameServer::Misbehave::NoData, "获取二维码失败"},
    };
    for (auto& c : cases) {
        server->misbehaveNext(c.how);
        share();
        const std::string toast = sharetest::lastToast(root());
        if (c.toast.empty())
            EXPECT_FALSE(toast.empty()) << c.what << ": the error's own description";
        else
            EXPECT_EQ(toast, c.toast) << c.what;
        EXPECT_FALSE(find<SharePlatformView>(root())) << c.what;
        EXPECT_TRUE(panel->superview()) << c.what;
        s.h.advance(1.0);  // the toast goes
    }

    // The QR image cannot be stored: a file stands where the image folder should be.
    const std::filesystem::path folder = ImageDownloader::sharedDownloader()->basePath();
    // With a file standing where the image folder was, the downloaded QR image cannot be stored,
    // and share must end in the downloader's storage-failure toast with no sheet.
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "not a folder";
    share();
    EXPECT_EQ(sharetest::lastToast(root()), ImageDownloader::kStorageFailureText);
    EXPECT_FALSE(find<SharePlatformView>(root()));
}
