// The share popups: the platform sheet's geometry and touches, the platform tables, the paste
// popup, and the share-and-invite popup against the local game server.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/SocialClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Resources.h"
#include "platform/ui/render/ViewRenderer.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/TipView.h"
#include "screens/share/SharePasteTipView.h"
#include "screens/share/SharePlatformView.h"
#include "screens/share/ShareTipView.h"
#include "services/net/OVHTTPClient.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "tests/support/platform/ImageDownloaderServer.h"
#include "tests/support/platform/PixelProbe.h"
#include "tests/support/platform/SettingOverride.h"
#include "tests/support/platform/UiTestHarness.h"
#include "tests/support/screens/ShareTestSupport.h"
#include "tests/support/services/GameServerFixture.h"

using namespace platform;
using namespace platform::ui;
using platform::net::SocialClient;
using sharetest::find;

namespace {

// A harness window holding a 1136 by 640 host view. The popups are shown inside the host, and the
// frames checked below are in that design size.
struct HostScreen {
    uitest::Harness h;
    ViewPtr host = make<View>(makeRect(0, 0, 1136, 640));
    HostScreen() { h.window->addSubview(host); }
};

}  // namespace

TEST(SharePlatformView, OnePlatformIsOneFifthAtTheLeftWithoutSeparators) {
    HostScreen s;
    std::vector<std::string> chosen;
    auto sheet = SharePlatformView::showInView(s.host, {"sina"}, [&](const std::string& p) { chosen.push_back(p); });
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->frame(), makeRect(0, 0, 1136, 640));
    EXPECT_EQ(sheet->panel()->presentationFrame(), makeRect(0, 640, 1136, 640)) << "starts just below the bottom edge";
    // After 0.15 seconds the slide has ended with the panel at y 560, that is 640 − 80, so only
    // its 80-point strip is on screen.
    s.h.advance(0.15);
    EXPECT_EQ(sheet->panel()->frame(), makeRect(0, 560, 1136, 640)) << "its top 80 points slid into view";
    ASSERT_EQ(sheet->panel()->subviews().size(), 1u) << "one button, no separator";
    auto button = std::dynamic_pointer_cast<Button>(sheet->panel()->subviews()[0]);
    ASSERT_TRUE(button);
    // A single platform takes one fifth of the width, 1136 / 5 = 227.2 points, at the left rather
    // than stretching across.
    EXPECT_EQ(button->frame(), makeRect(0, 0, 1136.0 / 5, 80));
    EXPECT_EQ(button->tag(), 0);
    EXPECT_EQ(button->currentImage(), Resources::image("share_sina"));

    // x 600 lies right of the button's 227.2 edge but inside the strip. The tap closes the sheet
    // without calling the callback.
    s.h.tap({600, 600});  // on the strip beside the button
    EXPECT_FALSE(sheet->superview());
    EXPECT_TRUE(chosen.empty());
}

TEST(SharePlatformView, FivePlatformsFillTheWidthWithFourSeparators) {
    HostScreen s;
    std::vector<std::string> chosen;
    const std::vector<std::string> all{"wxtimeline", "wxsession", "qzone", "qq", "sina"};
    auto sheet = SharePlatformView::showInView(s.host, all, [&](const std::string& p) { chosen.push_back(p); });
    s.h.advance(0.15);
    const double W = 1136;
    std::vector<Rect> buttons, separators;
    // Buttons are told apart by type, and every other panel subview is counted as a separator.
    for (auto& v : sheet->panel()->subviews())
        (std::dynamic_pointer_cast<Button>(v) ? buttons : separators).push_back(v->frame());
    ASSERT_EQ(buttons.size(), 5u);
    ASSERT_EQ(separators.size(), 4u);
    // Button i starts at i·W/5 (0, 227.2, 454.4, 681.6, 908.8). Each 1-point separator sits at the
    // left edge of the next button.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(buttons[i], makeRect(i * W / 5, 0, W / 5, 80)) << i;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(separators[i], makeRect((i + 1) * W / 5, 0, 1, 80)) << i;

    // 3.5 · 227.2 = 795.2, the middle of button index 3, which is "qq" in the given order.
    s.h.tap({3.5 * W / 5, 600});  // the fourth button
    EXPECT_EQ(chosen, std::vector<std::string>{"qq"});
    EXPECT_FALSE(sheet->superview());

    // A tap on the dimmed overlay closes the sheet and shares nothing.
    sheet = SharePlatformView::showInView(s.host, all, [&](const std::string& p) { chosen.push_back(p); });
    s.h.advance(0.15);
    s.h.tap({500, 200});
    EXPECT_FALSE(sheet->superview());
    // The count stays at 1, from the earlier "qq" choice.
    EXPECT_EQ(chosen.size(), 1u);
}

// The app names (the paste popup's "去%@分享") are those of the apps that open; the sheet names
// every platform apart, as its players know it.
TEST(SharePlatforms, NamesUrlsAndButtonPictures) {
    // Name and URL are optional: for an unknown platform ("facebook") both are nullopt, the image
    // name is empty and there is no title.
    struct Case {
        const char* platform;
        std::optional<std::string> name, url;
        const char* image;
        std::optional<std::string> title;
    } cases[] = {{"qzone", "QQ", "mqq://", "share_qzone", "QQ空间"},
                 {"qq", "QQ", "mqq://", "share_qq", "QQ"},
                 {"wxtimeline", "微信", "weixin://", "share_wechat_timeline", "朋友圈"},
                 {"wxsession", "微信", "weixin://", "share_wechat_session", "微信"},
                 {"sina", "微博", "sinaweibo://", "share_sina", "新浪微博"},
                 {"facebook", std::nullopt, std::nullopt, "", std::nullopt}};
    for (auto& c : cases) {
        EXPECT_EQ(ShareTipView::nameWithPlatform(c.platform), c.name) << c.platform;
        EXPECT_EQ(ShareTipView::URLWithPlatform(c.platform), c.url) << c.platform;
        EXPECT_EQ(SharePlatformView::imageNameWithPlatform(c.platform), c.image) << c.platform;
        EXPECT_EQ(SharePlatformView::titleWithPlatform(c.platform), c.title) << c.platform;
        // An empty image name has no resource to look up, so it is skipped.
        if (*c.image) {
            EXPECT_TRUE(Resources::image(c.image)) << "our own picture for " << c.platform;
        }
    }
    HostScreen s;
    // The sheet accepts a null callback; here only the button's look is checked.
    auto sheet = SharePlatformView::showInView(s.host, {"facebook"}, nullptr);
    auto button = std::dynamic_pointer_cast<Button>(sheet->panel()->subviews()[0]);
    EXPECT_FALSE(button->currentImage()) << "an unknown platform's button has no picture";
    EXPECT_EQ(button->currentTitle(), "") << "nor a name";
}

TEST(SharePlatformView, EachButtonShowsItsPlatformsNameUnderItsIcon) {
    HostScreen s;
    const std::vector<std::string> all{"wxtimeline", "wxsession", "qzone", "qq", "sina"};
    auto sheet = SharePlatformView::showInView(s.host, all, nullptr);
    s.h.advance(0.15);
    std::vector<std::shared_ptr<Button>> buttons;
    for (auto& v : sheet->panel()->subviews())
        if (auto b = std::dynamic_pointer_cast<Button>(v)) buttons.push_back(b);
    ASSERT_EQ(buttons.size(), all.size());
    const std::vector<std::string> names{"朋友圈", "微信", "QQ空间", "QQ", "新浪微博"};
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(buttons[i]->currentTitle(), names[i]) << all[i];
        // imageAboveTitle must hold for every button, which the pixel scan below checks in the
        // drawing.
        EXPECT_TRUE(buttons[i]->imageAboveTitle()) << all[i];
    }

    // Drawn at the design size and at half of it (the smallest window): in every button the
    // name's grey pixels lie under the icon's coloured ones, whole inside the button and the strip.
    // (Grey: dark and without colour, which tells the name from the icons' dark eyes.)
    for (double scale : {1.0, 0.5}) {
        s.h.window->layoutTree();
        ImagePtr image = graphics::renderViewToImage(*s.h.window, scale);
        ASSERT_TRUE(image);
        graphics::savePng(
            *image, testenv::binaryDir() / "ui-shots" / (scale == 1.0 ? "share-sheet.png" : "share-sheet-half.png"));
        // step = 1/scale samples once per device pixel: every point at full size, every second
        // point at half. The value 560 is the strip's top after the slide.
        const double step = 1 / scale, W = 1136, top = 560;
        for (size_t i = 0; i < all.size(); ++i) {
            const double left = i * W / 5, right = left + W / 5;
            double iconBottom = -1, textTop = 1e9, textBottom = -1, textLeft = 1e9, textRight = -1;
            int text = 0;
            // Each button's column is scanned inside the strip. It is inset two points on the left
            // and one on the right, which leaves out the separators and edges.
            for (double y = top; y < 640; y += step)
                for (double x = left + 2; x < right - 1; x += step) {
                    const auto p = uitest::at(*image, x, y);
                    const int high = std::max({p.r, p.g, p.b}), low = std::min({p.r, p.g, p.b});
                    // A maximum channel under 150 with a spread under 24 marks a grey text pixel.
                    // A spread over 80 marks a coloured icon pixel. Anything else, such as the
                    // background or blended edges, is ignored.
                    if (high < 150 && high - low < 24) {
                        ++text;
                        textTop = std::min(textTop, y);
                        textBottom = std::max(textBottom, y);
                        textLeft = std::min(textLeft, x);
                        textRight = std::max(textRight, x);
                    } else if (high - low > 80) {
                        iconBottom = std::max(iconBottom, y);
                    }
                }
            // More than 12 grey samples count as a drawn name.
            EXPECT_GT(text, 12) << all[i] << " at " << scale << ": the name is drawn";
            EXPECT_GT(iconBottom, top) << all[i] << " at " << scale << ": the icon is drawn";
            EXPECT_GT(textTop, iconBottom) << all[i] << " at " << scale << ": the name under the icon";
            // The name must keep two device pixels' margin from the strip's bottom and from both
            // sides of its button.
            EXPECT_LT(textBottom, 640 - 2 * step) << all[i] << " at " << scale << ": not cut at the bottom";
            EXPECT_GT(textLeft, left + 2 * step) << all[i] << " at " << scale;
            EXPECT_LT(textRight, right - 2 * step) << all[i] << " at " << scale;
        }
    }
}

TEST(SharePasteTipView, ConfirmAndDenyCloseFirstThenAnswer) {
    // Runs once tapping confirm and once tapping deny, each with a fresh host.
    for (bool confirm : {true, false}) {
        HostScreen s;
        std::vector<bool> answers;
        bool goneWhenCalled = false;
        std::shared_ptr<SharePasteTipView> popup;
        popup = SharePasteTipView::showInView(s.host, "蛇行记 http://x/share", "去微信分享", [&](bool yes) {
            answers.push_back(yes);
            // Records inside the callback whether the popup has already left its superview. That
            // makes the close-then-answer order observable.
            goneWhenCalled = !popup->superview();
        });
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->frame(), makeRect(0, 0, 1136, 640));
        EXPECT_EQ(popup->msgLabel()->text(), "蛇行记 http://x/share");
        EXPECT_EQ(popup->confirmBtn()->currentTitle(), "去微信分享");
        EXPECT_EQ(popup->containerView()->cornerRadius(), 6.0);
        // 0.2 seconds lets the popup finish appearing, so the button is at its final place before
        // the tap.
        s.h.advance(0.2);
        auto button = confirm ? popup->confirmBtn() : popup->denyBtn();
        s.h.window->layoutTree();
        // The button's bounds are converted to window points so the tap lands on its centre.
        Rect r = button->convertRectToView(button->bounds(), nullptr);
        s.h.tap({r.midX(), r.midY()});
        EXPECT_EQ(answers, std::vector<bool>{confirm});
        EXPECT_TRUE(goneWhenCalled);
    }
}

// ---------------------------------------------------------------- the invitation popup

class ShareTipViewTest : public nettest::GameServerTest {
protected:
    void SetUp() override {
        // Logs in a visitor whose uid keys the stored share code. It installs the test server
        // config, resets the share state, and replaces the URL opener with a hook that records
        // each URL and reports success.
        nettest::GameServerTest::SetUp();
        uid = loginVisitor();
        sharetest::installServerConfig();
        SocialClient::resetShareForTesting();
        Application::shared().setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    std::shared_ptr<ShareTipView> open() {
        // Gives the controller a fresh 1136 by 640 view and makes it the window's root. The popup
        // is then shown in that view with the controller.
        controller->setView(make<View>(makeRect(0, 0, 1136, 640)));
        s.h.window->setRootViewController(controller);
        return ShareTipView::showInView(controller->view(), controller);
    }
    bool loaded(const std::shared_ptr<ShareTipView>& popup) {
        // A share URL having a value is the sign that the share reply has been handled.
        return sharetest::waitFor([&] { return popup->shareUrl().has_value(); });
    }

    HostScreen s;
    std::shared_ptr<ViewController> controller = std::make_shared<ViewController>();
    std::string uid;
    std::vector<std::string> opened;
};

TEST_F(ShareTipViewTest, LoadsTheRewardsAndLinkAndStoresTheShareCodeForTheAskingAccount) {
    auto popup = open();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->indicator(1)->isAnimating());
    EXPECT_TRUE(popup->shareLink()->isHidden());
    EXPECT_EQ(popup->contentView()->cornerRadius(), 3.0);

    // Before the reply: copy and share only say it is loading.
    popup->copyShareLink(nullptr);
    EXPECT_EQ(sharetest::lastToast(controller->view()), "数据加载中，请稍后");
    EXPECT_EQ(Pasteboard::string(), "");

    ASSERT_TRUE(loaded(popup));
    s.h.advance(0.2);
    if (auto image = graphics::renderViewToImage(*s.h.window, 1.0))
        graphics::savePng(*image, testenv::binaryDir() / "ui-shots" / "share-tip.png");
    EXPECT_FALSE(popup->indicator(3)->isAnimating());
    EXPECT_FALSE(popup->shareLink()->isHidden());
    EXPECT_EQ(popup->todayGetCoin()->text(), "0");
    EXPECT_EQ(popup->shareLink()->text(), *popup->shareUrl());
    EXPECT_NE(popup->shareUrl()->find("share?code="), std::string::npos);
    // The share code is stored under SHARE_CODE_KEY for this uid. The link is the server's base
    // URL, then "share?code=", then that code.
    const auto stored = PrefUtils::prefForKey(SHARE_CODE_KEY, uid);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*popup->shareUrl(), server->baseUrl() + "share?code=" + stored->get<std::string>());

    popup->copyShareLink(nullptr);
    EXPECT_EQ(Pasteboard::string(), "蛇行记 " + *popup->shareUrl()) << "title, one space, link";
    EXPECT_EQ(sharetest::lastToast(controller->view()), "复制成功");

    // A clipboard that refuses is not reported as a copy.
    Pasteboard::resetForTesting();
    Pasteboard::setFailWritesForTesting(true);
    popup->copyShareLink(nullptr);
    EXPECT_EQ(Pasteboard::string(), "");
    EXPECT_EQ(sharetest::lastToast(controller->view()), ShareTipView::kCopyFailedText);
}

TEST_F(ShareTipViewTest, AReplyForAnotherAccountOrAfterClosingStoresNothing) {
    // The client logs each reply before it hands it on: counting those lines tells when the
    // share reply has been dealt with.
    std::atomic<int> shareReplies{0};
    struct SinkReset {
        ~SinkReset() { Log::setSink({}); }
    } sinkReset;
    Log::setSink([&](LogLevel, const std::string& line) {
        // The counter is atomic so that the waits below can read it while the sink updates it.
        if (line.starts_with("HTTP Success") && line.find("share_api/get_share_info") != std::string::npos)
            ++shareReplies;
    });

    auto popup = open();
    // Closing before the reply does not stop the reply from arriving, which the count of 1
    // confirms. Still no code is stored, and the closed popup gets no URL.
    popup->back(nullptr);
    EXPECT_FALSE(popup->superview());
    ASSERT_TRUE(sharetest::waitFor([&] { return shareReplies == 1; }));
    EXPECT_FALSE(PrefUtils::prefForKey(SHARE_CODE_KEY, uid)) << "closed before the reply";
    EXPECT_FALSE(popup->shareUrl());

    // The reply is held until another account has become current.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Hold);
    popup = open();
    ASSERT_TRUE(sharetest::waitFor([&] { return server->heldReplies() == 1; }));
    const std::string other = loginVisitor();
    ASSERT_NE(other, uid);
    server->releaseHeld();
    // The popup still shows its link, but neither account gets the code: not the one that asked,
    // nor the one now current.
    ASSERT_TRUE(loaded(popup));
    EXPECT_EQ(shareReplies, 2);
    EXPECT_FALSE(PrefUtils::prefForKey(SHARE_CODE_KEY, uid));
    EXPECT_FALSE(PrefUtils::prefForKey(SHARE_CODE_KEY, other));
}

// A share code goes back with every later share request: one the server could not read again
// is not stored, and the popup still offers its link.
TEST_F(ShareTipViewTest, AShareCodeThatCouldNotBeSentBackIsNotStored) {
    // A local HTTP server stands in for the game server here. Its handler reads the code under the
    // mutex, since it runs on the server's thread while the loop below changes the code.
    imagetest::Server canned;
    std::mutex mutex;
    nlohmann::json code;
    canned.routes().Post("/share_api/get_share_info", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        nlohmann::json data{{"today_reward", 1}, {"total_reward", 2}, {"share_link", "http://x/share"}};
        data["share_code"] = code;
        res.set_content(nlohmann::json{{"code", 200}, {"message", ""}, {"data", data}}.dump(), "application/json");
    });
    canned.start();
    // Points the shared HTTP client at the canned server; it is reset once the cases are done.
    OVHTTPClient::sharedClient().setBaseUrl(canned.url("/"));
    struct Case {
        const char* name;
        nlohmann::json code;
        bool stored;
    } cases[] = {
        {"the server's own shape", "ABCD2345", true},
        {"a number", 12345, true},
        {"1,024 characters", std::string(1024, 'C'), true},
        {"1,025 characters", std::string(1025, 'C'), false},
        {"9,000 characters", std::string(9000, 'C'), false},
        {"a NUL", std::string("AB\0CD", 5), false},
        {"a line break", "AB\nCD", false},
        {"an empty text", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeding the old value means a rejected code shows up as "BEFORE23" remaining, not as a
        // missing key.
        PrefUtils::setPrefWithKey(SHARE_CODE_KEY, "BEFORE23", uid);
        {
            std::lock_guard lock(mutex);
            code = c.code;
        }
        auto popup = open();
        ASSERT_TRUE(loaded(popup));
        EXPECT_EQ(*popup->shareUrl(), "http://x/share");
        // Stored cases compare against the JSON code itself, so the number case must be stored as
        // a number, not as text.
        EXPECT_EQ(PrefUtils::prefForKey(SHARE_CODE_KEY, uid), c.stored ? c.code : nlohmann::json("BEFORE23"));
        popup->back(nullptr);
    }
    OVHTTPClient::resetForTesting();
}

TEST_F(ShareTipViewTest, ARefusedRequestShowsTheAlertAndKeepsLoading) {
    server->misbehaveNext(gameserver::GameServer::Misbehave::Refused);
    auto popup = open();
    // After a refused request the alert appears, the URL stays empty and the spinner keeps going.
    // Sharing then only shows the loading toast and opens no platform sheet.
    ASSERT_TRUE(sharetest::waitFor([&] { return find<ConfirmView>(controller->view()) != nullptr; }));
    EXPECT_FALSE(popup->shareUrl());
    EXPECT_TRUE(popup->indicator(1)->isAnimating());
    popup->share(nullptr);
    EXPECT_EQ(sharetest::lastToast(controller->view()), "数据加载中，请稍后");
    EXPECT_FALSE(find<SharePlatformView>(controller->view()));
}

TEST_F(ShareTipViewTest, SharingCopiesAndOpensOrPostsDirectly) {
    auto popup = open();
    ASSERT_TRUE(loaded(popup));
    popup->share(nullptr);
    auto sheet = find<SharePlatformView>(controller->view());
    ASSERT_TRUE(sheet);
    // The installed server config offers only Weibo on this sheet.
    EXPECT_EQ(sheet->platforms(), std::vector<std::string>{"sina"}) << "no WeChat or QQ here";
    // The server asks for copy-and-open on Weibo.
    sheet->platformClicked(sheet->panel()->subviews()[0].get());
    EXPECT_EQ(Pasteboard::string(), "蛇行记 " + *popup->shareUrl());
    auto paste = find<SharePasteTipView>(controller->view());
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->confirmBtn()->currentTitle(), "去微博分享");
    // Confirming opens the app's scheme through the hook and sends no post through SocialClient.
    paste->confirm(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"sinaweibo://"});
    EXPECT_TRUE(SocialClient::sharePosts().empty());

    // A platform shared directly: one post with the app's picture and the link.
    popup->shareWithPlatform("wxsession");
    popup->shareWithPlatform("sina");
    const auto posts = SocialClient::sharePosts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].platform, "wxsession");
    EXPECT_EQ(posts[0].title, "蛇行记");
    EXPECT_EQ(posts[0].text, ConfigHelper::config()->shareText());
    EXPECT_EQ(posts[0].url, *popup->shareUrl());
    EXPECT_EQ(posts[0].weChatMessageType, SocialClient::kWeChatMessageWeb);
    EXPECT_EQ(posts[0].qqMessageType, SocialClient::kQQMessageDefault);
    auto icon = Resources::image("share_icon");
    // The post carries the share_icon picture, compared by its width and its hash.
    EXPECT_EQ(posts[0].imageWidth, icon->width);
    EXPECT_EQ(posts[0].imageHash, SocialClient::imageHash(*icon));
    EXPECT_EQ(posts[1].text, "蛇行记" + *popup->shareUrl()) << "the Weibo text has no space";
    // The Weibo post's URL holds a /sina2/callback path.
    EXPECT_NE(posts[1].url.find("/sina2/callback"), std::string::npos);
}

TEST_F(ShareTipViewTest, AnAppThatCannotBeOpenedIsAToast) {
    auto popup = open();
    ASSERT_TRUE(loaded(popup));
    // The opener hook refuses; the desktop's opener cannot be started, exits with a failure,
    // or opens the app.
    struct Case {
        const char* what;
        const char* opener;  // the url_opener setting; nullptr: the hook answers false
        bool opens;
    } cases[] = {{"the hook refuses", nullptr, false},
                 {"no such opener", "coiltrek-no-such-opener", false},
                 {"the opener fails", "false", false},
                 {"the opener opens it", "true", true}};
    // With the hook cleared, the app falls back to the desktop opener named by this setting. Each
    // case either sets that opener, or installs a refusing hook and reloads the settings.
    testenv::SettingOverride urlOpener("COILTREK_URL_OPENER");
    for (auto& c : cases) {
        if (c.opener) {
            Application::shared().setURLOpener(nullptr);
            urlOpener.set(c.opener);
        } else {
            Application::shared().setURLOpener([](const std::string&) { return false; });
            platform::Settings::reload();
        }
        s.h.advance(1.0);  // earlier toasts go
        ASSERT_EQ(sharetest::lastToast(controller->view()), "") << c.what;

        // Each case goes through the paste popup for Weibo, since that is the path that opens an
        // app.
        popup->showShareTipWithPlatformName("sina");
        auto paste = find<SharePasteTipView>(controller->view());
        ASSERT_TRUE(paste) << c.what;
        paste->confirm(nullptr);
        // A working opener gets 0.5 seconds to show that no toast appears. A failing one gets up
        // to 5 seconds, since the failure may only be known once the opener program has exited.
        const bool toasted =
            sharetest::waitFor([&] { return !sharetest::lastToast(controller->view()).empty(); }, c.opens ? 0.5 : 5.0);
        if (c.opens) {
            EXPECT_FALSE(toasted) << c.what << ": " << sharetest::lastToast(controller->view());
        } else {
            // Every failing case shows the same toast naming the app, whether the hook refused or
            // the opener could not start or failed.
            EXPECT_EQ(sharetest::lastToast(controller->view()), "无法打开微博") << c.what;
        }
    }
}
