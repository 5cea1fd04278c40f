// The avatar change flow from a real picture file to the account's new avatar, against the
// local game server, and the chooser popup around it.
#include <sys/stat.h>

#include "platform/foundation/Directories.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/net/ImageCache.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Resources.h"
#include "screens/account/ChooseHeadView.h"
#include "screens/account/OVUpdateAvatarHandler.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "tests/support/platform/PaintedImage.h"
#include "tests/support/screens/AccountScreensFixture.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::ui;
using platform::graphics::Image;
using platform::graphics::ImagePtr;

namespace {

// A 400 x 300 picture: red in its left quarter, blue elsewhere. Stretched to 612 x 612 the
// red reaches x = 153; the centred square crop keeps only 50 of its 100 red columns.
ImagePtr quarterRedPicture() {
    // The callback is given x, an unused y and the pixel's four RGBA bytes. Columns 0 to 99 of 400
    // are red, which is the left quarter.
    return testimage::paintedPtr(400, 300, [](int x, int, uint8_t* p) {
        bool red = x < 100;
        p[0] = red ? 230 : 20;
        p[1] = 30;
        p[2] = red ? 20 : 220;
        p[3] = 255;
    });
}

// The thresholds accept the painted red (230, 30, 20) and reject the blue (20, 30, 220), with room
// for the colours that are mixed where stretching blends the two.
bool redAt(const Image& image, int x, int y) {
    const uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
    return p[0] > 150 && p[2] < 100;
}

// Records each avatarUpdated call in order, so the tests count reports by the size of urls. Its
// button is what the handler is started from and what openPicker presses.
class Delegate : public OVUpdateAvatarHandlerDelegate {
public:
    std::shared_ptr<Button> button = make<Button>(makeRect(100, 100, 80, 80));
    std::vector<std::string> urls;
    std::vector<ImagePtr> images;
    void avatarUpdated(const ImagePtr& image, const std::string& url) override {
        images.push_back(image);
        urls.push_back(url);
    }
    std::shared_ptr<Button> buttonToTriggerAction() override { return button; }
};

class AvatarFlowTest : public accounttest::AccountScreensTest {
protected:
    // A fresh folder holding one PNG, set as "photo_dir", makes the picker list exactly one file,
    // as the first test expects. The button goes into the menu's view before the handler is made,
    // so that presses can reach it.
    void SetUp() override {
        AccountScreensTest::SetUp();
        photos = testenv::tempDir() / "photos";
        fs::create_directories(photos);
        ASSERT_TRUE(graphics::savePng(*quarterRedPicture(), photos / "holiday.png"));
        setSetting("photo_dir", photos.string());
        menu->view()->addSubview(delegate->button);
        handler = OVUpdateAvatarHandler::initWithDelegate(delegate);
    }
    std::shared_ptr<ImagePickerController> picker() const {
        // This is null whenever the top controller is not a picker, which openPicker uses to bail
        // out early.
        return std::dynamic_pointer_cast<ImagePickerController>(top());
    }
    // Opens the picker with the delegate's button and waits for its thumbnails.
    std::shared_ptr<ImagePickerController> openPicker() {
        press(delegate->button);
        EXPECT_TRUE(picker());
        if (!picker()) return nullptr;
        // Waits until no thumbnails are pending. Without this wait, the picker's background work
        // would still be running when the test acts.
        EXPECT_TRUE(waitFor([&] { return picker()->pendingThumbnails() == 0; }));
        settle(0.5);
        return picker();
    }
    ImagePtr uploadedFile() const { return graphics::loadImageFile(OVUpdateAvatarHandler::avatarFilePath()); }

    fs::path photos;
    // Made at construction so that SetUp can place its button.
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<OVUpdateAvatarHandler> handler;
};

}  // namespace

TEST_F(AvatarFlowTest, APickedPictureBecomesTheAvatar) {
    accounttest::NotificationLog log;
    auto p = openPicker();
    ASSERT_TRUE(p);
    // The picker changes the app's orientation mask while it is shown. It goes back to 24 once the
    // flow ends.
    EXPECT_EQ(AppDelegate::shared().orientationMask(), 30u);
    ASSERT_EQ(p->shownFiles().size(), 1u);
    screenshot("photo-picker");
    // Picking the cell starts the upload. The longer limit of 10 leaves time for the grant, the
    // upload and the user update.
    press(p->cellForFile(photos / "holiday.png"));
    ASSERT_TRUE(waitFor([&] { return !delegate->urls.empty(); }, 10));
    std::string url = delegate->urls[0];
    EXPECT_EQ(AccountManager::currentUser()->headImageUrl(), url);
    // The URL the delegate heard is the one now on the account and the one sent as headimgurl.
    EXPECT_EQ(server->lastRequest("user_api/update_user_info")->params.at("headimgurl"), url);
    EXPECT_EQ(log.count("NOTIFICATION_UPDATE_USER_KEY"), 1);
    EXPECT_EQ(AppDelegate::shared().orientationMask(), 24u);
    EXPECT_TRUE(ProgressView::shownSpinners().empty());
    EXPECT_FALSE(handler->isUpdating());
    settle(0.5);
    // The picker is gone and the menu is on top again.
    EXPECT_EQ(top(), menu);
    // The edited (square) picture was stretched to 612 x 612 and written privately.
    auto file = uploadedFile();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->width, 612);
    EXPECT_EQ(file->height, 612);
    // The 300-column centred crop starts at x = 50, so red columns 50 to 99 stretched by 612 / 300
    // end near x = 102. That puts x = 40 inside the red and x = 130 past it.
    EXPECT_TRUE(redAt(*file, 40, 300));
    EXPECT_FALSE(redAt(*file, 130, 300)) << "the square crop, not the whole picture, is uploaded";
    struct stat st {};
    ASSERT_EQ(::stat(OVUpdateAvatarHandler::avatarFilePath().parent_path().c_str(), &st), 0);
    // The folder allows only its owner (0700) and the file only its owner's reading and writing
    // (0600).
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(OVUpdateAvatarHandler::avatarFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The picked picture waits in the image cache under the new URL.
    auto cached = net::ImageCache::shared().imageFromMemory(url);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached, delegate->images[0]);
    // Width 300 is the crop's own size, which is the picture's height. The cached image is the
    // same object handed to the delegate, not the 612-wide upload.
    EXPECT_EQ(cached->width, 300);
}

TEST_F(AvatarFlowTest, APickWithoutAnEditedPictureUploadsTheWholeOneStretched) {
    press(delegate->button);
    ASSERT_TRUE(picker());
    ImagePickerMediaInfo info;
    info.originalImage = quarterRedPicture();
    // The picker's delegate call is made directly, with no edited image, so the handler falls back
    // to the original. Its completion is cleared at once.
    AlbumAndCameraUtil::sharedInstance().imagePickerController(*picker(), info);
    EXPECT_FALSE(AlbumAndCameraUtil::sharedInstance().hasCompletion());
    ASSERT_TRUE(waitFor([&] { return !delegate->urls.empty(); }, 10));
    auto file = uploadedFile();
    ASSERT_TRUE(file);
    // Stretched whole, the red reaches x = 153, so x = 130 is red and x = 170 is not.
    EXPECT_TRUE(redAt(*file, 130, 300)) << "stretched, not cropped";
    EXPECT_FALSE(redAt(*file, 170, 300));
    // The picker's thumbnails are still on their way back from the workers.
    settle(0.5);
}

TEST_F(AvatarFlowTest, CancelDoesNothing) {
    auto p = openPicker();
    ASSERT_TRUE(p);
    int64_t before = server->requestCount();
    std::string avatar = AccountManager::currentUser()->headImageUrl();
    // The cancel button and then Escape, as a press began and ended, each close the picker. The
    // checks below cover both.
    press(p->cancelButton());
    settle(0.5);
    EXPECT_EQ(top(), menu);
    // Escape cancels too.
    ASSERT_TRUE(openPicker());
    h.window->pressBegan(Press::Escape);
    h.window->pressEnded(Press::Escape);
    settle(0.5);
    EXPECT_EQ(top(), menu);
    EXPECT_EQ(AppDelegate::shared().orientationMask(), 24u);
    EXPECT_FALSE(AlbumAndCameraUtil::sharedInstance().hasCompletion());
    EXPECT_TRUE(ProgressView::shownSpinners().empty());
    // No request at all went out for either cancel.
    EXPECT_EQ(server->requestCount(), before);
    EXPECT_TRUE(delegate->urls.empty());
    EXPECT_EQ(AccountManager::currentUser()->headImageUrl(), avatar);
}

TEST_F(AvatarFlowTest, TheCameraIsReportedMissing) {
    // Asks for the camera. Here no picker opens; only an alert appears, with a single "好" button.
    handler->pickPhoto(true);
    EXPECT_EQ(AppDelegate::shared().orientationMask(), 24u);
    EXPECT_FALSE(AlbumAndCameraUtil::sharedInstance().hasCompletion());
    EXPECT_EQ(top(), menu);
    std::shared_ptr<AlertView> alert;
    // Alerts sit directly on the window, and the last one found is kept.
    for (auto& v : h.window->subviews())
        if (auto a = std::dynamic_pointer_cast<AlertView>(v)) alert = a;
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->buttons().size(), 1u);
    EXPECT_EQ(alert->buttons()[0]->currentTitle(), "好");
}

TEST_F(AvatarFlowTest, FailuresAreShownOverTheWindowAndChangeNothing) {
    std::string avatar = AccountManager::currentUser()->headImageUrl();
    // The upload grant is refused.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Refused);
    handler->upload(quarterRedPicture());
    ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
    EXPECT_EQ(lastAlertText(), "上传图片失败");
    // This failure's alert hangs on the window, unlike the chooser's refusal, which is shown
    // inside its popup.
    EXPECT_EQ(alerts().back()->superview().get(), h.window.get());
    EXPECT_TRUE(ProgressView::shownSpinners().empty());
    // Answering closes the alert, so the next wait sees only the new one.
    answerAlert(true);
    // The server refuses the new avatar URL.
    server->misbehaveNext(gameserver::GameServer::Misbehave::Refused);
    // Skips the upload and sends the URL straight away, so only the user update is refused.
    handler->sendAvatarUrl(quarterRedPicture(), server->baseUrl() + "files/none.jpg");
    ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
    // A starting position of 0 for rfind means the text begins with this prefix. The rest of the
    // text varies.
    EXPECT_EQ(lastAlertText().rfind("更新头像失败:", 0), 0u) << lastAlertText();
    EXPECT_EQ(AccountManager::currentUser()->headImageUrl(), avatar);
    EXPECT_TRUE(delegate->urls.empty());
    EXPECT_FALSE(handler->isUpdating());
}

TEST_F(AvatarFlowTest, AnUnwritableAvatarFileIsNeverUploaded) {
    // Something that is not a private folder of this user stands where the folder goes.
    fs::path folder = Directories::temporary();
    // The existing folder is removed first, and its parent created, so that the symlink can take
    // its place.
    fs::remove_all(folder);
    fs::create_directories(folder.parent_path());
    fs::path elsewhere = testenv::tempDir() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, folder);
    // Refused because the path is a link. The check below shows nothing was written through it.
    EXPECT_FALSE(OVUpdateAvatarHandler::compressImageToFile(quarterRedPicture()));
    EXPECT_FALSE(fs::exists(elsewhere / "avatar.jpg"));

    int64_t before = server->requestCount();
    handler->upload(quarterRedPicture());
    ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
    EXPECT_EQ(lastAlertText(), "上传图片失败");
    // The upload fails before any request: no grant is asked for when no file was written.
    EXPECT_EQ(server->requestCount(), before) << "no grant is asked for without a file";
}

TEST_F(AvatarFlowTest, ASecondPickWhileUploadingIsIgnored) {
    handler->upload(quarterRedPicture());
    EXPECT_TRUE(handler->isUpdating());
    // While the first picture is on its way, both a second pick and the second upload below are
    // ignored. After the extra settle, only one report has come.
    handler->pickPhoto(false);
    EXPECT_EQ(top(), menu) << "no second picker while the first picture is on its way";
    handler->upload(quarterRedPicture());
    ASSERT_TRUE(waitFor([&] { return !delegate->urls.empty(); }, 10));
    settle(0.2);
    EXPECT_EQ(delegate->urls.size(), 1u);
}

TEST_F(AvatarFlowTest, TheFlowFinishesAfterItsScreenHasGone) {
    handler->upload(quarterRedPicture());
    // Both the handler and the delegate are dropped while the upload is running. The flow still
    // finishes: the spinner goes, no alert is shown, and the account gets a /files/ URL from the
    // server.
    handler.reset();
    std::weak_ptr<Delegate> weakDelegate = delegate;
    delegate.reset();
    ASSERT_TRUE(waitFor([&] { return ProgressView::shownSpinners().empty(); }, 10));
    EXPECT_TRUE(alerts().empty());
    EXPECT_NE(AccountManager::currentUser()->headImageUrl().find("/files/"), std::string::npos);
}

// ---- the chooser ----

namespace {

class ChooserTest : public accounttest::AccountScreensTest {
protected:
    std::vector<std::string> chosen;
    // Shows the popup in the menu's view and appends each URL its callback reports to chosen.
    std::shared_ptr<ChooseHeadView> open() {
        auto popup =
            ChooseHeadView::showInView(menu->view(), [this](const std::string& url) { chosen.push_back(url); });
        settle(0.2);
        return popup;
    }
    // Owns the first `n` skins of the configuration.
    std::vector<std::string> ownSkins(size_t n) {
        // Takes the first n skins in the configuration's order, fewer if it has fewer, makes them
        // the account's skins and returns their head URLs in that order.
        std::vector<int64_t> ids;
        std::vector<std::string> heads;
        for (auto& skin : ConfigHelper::skinArr()) {
            if (ids.size() == n) break;
            ids.push_back(skin->skinId());
            heads.push_back(skin->headImageUrl());
        }
        AccountManager::currentUser()->setSkinIdArr(ids);
        return heads;
    }
};

}  // namespace

TEST_F(ChooserTest, ASystemHeadAvatarRingsItsButton) {
    auto heads = ownSkins(3);
    ASSERT_EQ(heads.size(), 3u);
    AccountManager::currentUser()->setHeadImageUrl(heads[1]);
    auto popup = open();
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->headImageBtns().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Buttons step by 80 and are 70 wide, so three of them need 2 * 80 + 70 = 230 points. Each
        // button's tag is its index.
        EXPECT_EQ(popup->headImageBtns()[i]->frame(), makeRect(80.0 * double(i), 0, 70, 70));
        EXPECT_EQ(popup->headImageBtns()[i]->tag(), int64_t(i));
    }
    EXPECT_EQ(popup->scrollView()->contentSize(), (Size{230, 30}));
    EXPECT_FALSE(popup->systemHeadImageMaskView()->isHidden());
    // The ring sits over button 1 at x = 80 because the avatar is heads[1].
    EXPECT_EQ(popup->systemHeadImageMaskView()->frame(), makeRect(80, 0, 70, 70));
    // No album head stored: it is hidden and the upload button takes its place.
    EXPECT_TRUE(popup->albumHeadImageBtn()->isHidden());
    // The leading constant is 0 while the album head is hidden. It becomes 80, one button step,
    // once the album head shows.
    EXPECT_EQ(popup->chooseHeadBtnLeadingConstraint()->constant(), 0);
    settle(0.5);
    screenshot("choose-head");
}

TEST_F(ChooserTest, AnOwnPictureShowsAsTheSelectedAlbumHead) {
    ownSkins(2);
    std::string own = server->baseUrl() + "files/own.jpg";
    AccountManager::currentUser()->setHeadImageUrl(own);
    auto popup = open();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->systemHeadImageMaskView()->isHidden());
    EXPECT_FALSE(popup->albumHeadImageBtn()->isHidden());
    EXPECT_FALSE(popup->albumHeadImageMask()->isHidden());
    EXPECT_EQ(popup->chooseHeadBtnLeadingConstraint()->constant(), 80);
    EXPECT_EQ(popup->albumHeadImageUrl(), own);
    // A URL that is no skin's head is shown as the album head and stored under this account's uid.
    EXPECT_EQ(PrefUtils::prefForKey(ALBUM_IMG_URL_KEY, uid), nlohmann::json(own));
}

TEST_F(ChooserTest, ChoosingAHeadSendsItOnceAndMovesTheRing) {
    auto heads = ownSkins(3);
    // Sent back to the server, which takes only its own pictures: one that is no skin's head.
    std::string own = server->baseUrl() + "res/activity_checkin.png";
    AccountManager::currentUser()->setHeadImageUrl(own);
    auto popup = open();
    accounttest::NotificationLog log;
    int64_t before = server->requestCount();
    press(popup->headImageBtns()[2]);
    // The second press, made before the answer, sends no second request: the count rises by
    // exactly one.
    press(popup->headImageBtns()[2]);  // again before the answer
    ASSERT_TRUE(waitFor([&] { return !chosen.empty(); }));
    settle(0.2);
    EXPECT_EQ(server->requestCount(), before + 1);
    EXPECT_EQ(chosen, std::vector<std::string>{heads[2]});
    EXPECT_EQ(AccountManager::currentUser()->headImageUrl(), heads[2]);
    EXPECT_EQ(log.count("NOTIFICATION_UPDATE_USER_KEY"), 1);
    // The ring moves to x = 160, which is button 2.
    EXPECT_EQ(popup->systemHeadImageMaskView()->frame(), makeRect(160, 0, 70, 70));
    // The album head stays there, unselected, to be chosen again.
    EXPECT_FALSE(popup->albumHeadImageBtn()->isHidden());
    EXPECT_TRUE(popup->albumHeadImageMask()->isHidden());
    EXPECT_NE(popup->superview(), nullptr) << "the chooser stays open after a choice";
    // The head that is already the avatar sends nothing.
    press(popup->headImageBtns()[2]);
    // Pressing the head that is already the avatar sends nothing.
    settle(0.2);
    EXPECT_EQ(server->requestCount(), before + 1);
    // Back to the album head.
    press(popup->albumHeadImageBtn());
    ASSERT_TRUE(waitFor([&] { return chosen.size() == 2; }));
    EXPECT_EQ(AccountManager::currentUser()->headImageUrl(), own);
}

TEST_F(ChooserTest, ARefusedChoiceIsShownInThePopup) {
    auto heads = ownSkins(2);
    AccountManager::currentUser()->setHeadImageUrl(heads[0]);
    auto popup = open();
    server->misbehaveNext(gameserver::GameServer::Misbehave::Refused);
    press(popup->headImageBtns()[1]);
    ASSERT_TRUE(waitFor([&] { return !alerts().empty(); }));
    EXPECT_EQ(lastAlertText().rfind("更新头像失败:", 0), 0u);
    // A refused choice is shown inside the popup, not on the window.
    EXPECT_EQ(alerts().back()->superview(), popup);
    EXPECT_EQ(AccountManager::currentUser()->headImageUrl(), heads[0]);
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(ProgressView::shownSpinners().empty());
}

TEST_F(ChooserTest, AChoiceAnsweredAfterAnotherAccountCameInIsNotReported) {
    auto heads = ownSkins(2);
    AccountManager::currentUser()->setHeadImageUrl(heads[0]);
    std::string uploaded = server->baseUrl() + "files/uploaded.jpg";
    // Runs twice, once through a system head button and once through the handler's sendAvatarUrl.
    // Each time the answer is held back until another account has logged in.
    for (bool viaUpload : {false, true}) {
        SCOPED_TRACE(viaUpload ? "an uploaded picture" : "a system head");
        chosen.clear();
        auto popup = open();
        ASSERT_TRUE(popup);
        server->misbehaveNext(gameserver::GameServer::Misbehave::Delay, 1, 300);
        if (viaUpload)
            popup->avatarHandler()->sendAvatarUrl(nullptr, uploaded);
        else
            press(popup->headImageBtns()[1]);
        // Another account comes in while the choice is on its way.
        uid = viaUpload ? "other-2" : "other-1";
        ASSERT_TRUE(AccountManager::setUserWithDict(
            nlohmann::json{{"login_type", 1}, {"sid", "sid-" + uid}, {"user_info", {{"uid", uid}}}}, true));
        const std::string avatar = AccountManager::currentUser()->headImageUrl();
        accounttest::NotificationLog log;
        // Once both the popup and its handler have finished, the late answer must change nothing
        // for the new account: no report, no notification, no new avatar and no stored album URL.
        ASSERT_TRUE(waitFor([&] { return !popup->isUpdating() && !popup->avatarHandler()->isUpdating(); }));
        settle(0.2);
        EXPECT_TRUE(chosen.empty()) << "the caller hears of no change";
        EXPECT_EQ(log.count("NOTIFICATION_UPDATE_USER_KEY"), 0);
        EXPECT_EQ(AccountManager::currentUser()->headImageUrl(), avatar);
        EXPECT_FALSE(PrefUtils::prefForKey(ALBUM_IMG_URL_KEY, uid)) << "nothing stored for the new account";
        popup->dismiss(nullptr);
        // Logs in a fresh account and gives it skins and an avatar again, so the next round starts
        // as this one did.
        uid = loginVisitor();  // a real account again for the next round
        ownSkins(2);
        AccountManager::currentUser()->setHeadImageUrl(heads[0]);
    }
}

TEST_F(ChooserTest, AnUploadedPictureBecomesTheAlbumHead) {
    auto heads = ownSkins(1);
    AccountManager::currentUser()->setHeadImageUrl(heads[0]);
    auto popup = open();
    std::string uploaded = server->baseUrl() + "files/uploaded.jpg";
    // The flow has already made it the account's avatar when it tells the popup.
    AccountManager::currentUser()->setHeadImageUrl(uploaded);
    // The handler's report is made directly, with no image. The popup stores the URL as the album
    // head, reports it once and rings the album head.
    popup->avatarUpdated(nullptr, uploaded);
    EXPECT_EQ(popup->albumHeadImageUrl(), uploaded);
    EXPECT_EQ(PrefUtils::prefForKey(ALBUM_IMG_URL_KEY, uid), nlohmann::json(uploaded));
    EXPECT_EQ(chosen, std::vector<std::string>{uploaded});
    EXPECT_TRUE(popup->systemHeadImageMaskView()->isHidden());
    EXPECT_FALSE(popup->albumHeadImageMask()->isHidden());
    // The close control removes it.
    popup->dismiss(nullptr);
    // Dismissing detaches the popup from its superview.
    EXPECT_EQ(popup->superview(), nullptr);
}
