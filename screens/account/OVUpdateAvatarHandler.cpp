/*
 * Drives an avatar change. A picked photo is stretched to a square and encoded as JPEG, then
 * written into a checked private temporary folder. The file is uploaded and its URL is sent as the
 * account's avatar. m_updating and m_spinner are shared by every step: upload and sendAvatarUrl
 * set them, and finish is the only place that clears them, whether a step failed or the server
 * accepted. Once a photo arrives, each step captures the handler strongly, so the chain completes
 * even if its screen let go.
 */
#include "screens/account/OVUpdateAvatarHandler.h"

#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/ImageCache.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "screens/account/AlbumAndCameraUtil.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/upload/FileUploadManager.h"
#include "services/util/ImageUtils.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::ui;

namespace {

// The app's temporary folder, made sure to be a real folder of this user that nobody else may
// enter (another user could otherwise have made it first, or left a link there).
std::optional<fs::path> privateTemporaryFolder() {
    fs::path dir = Directories::temporary();
    // The folder must exist before it can be checked; failing here ends the write with no file.
    if (!Directories::ensure(dir)) {
        Log::error(format("avatar: cannot make the folder %s", dir.c_str()));
        return std::nullopt;
    }
    struct stat st {};
    // lstat does not follow a link, so a link in place of the folder fails S_ISDIR, and a folder
    // owned by another user fails the uid test.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        Log::error(format("avatar: %s is not a private folder of this user", dir.c_str()));
        return std::nullopt;
    }
    // Any group or other permission bit makes it owner-only (0700); a folder already private skips
    // chmod.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
        Log::error(format("avatar: cannot make %s private", dir.c_str()));
        return std::nullopt;
    }
    return dir;
}

ViewPtr windowView() {
    Window* window = Window::keyWindow();
    // No key window gives a null host for the spinner and alerts.
    return window ? window->sharedFromThis() : nullptr;
}

}  // namespace

std::shared_ptr<OVUpdateAvatarHandler> OVUpdateAvatarHandler::initWithDelegate(
    const std::shared_ptr<OVUpdateAvatarHandlerDelegate>& delegate) {
    auto handler = std::make_shared<OVUpdateAvatarHandler>();
    handler->m_delegate = delegate;
    if (delegate) {
        // The button holds the handler weakly, so only the owning screen decides how long it
        // lives.
        if (auto button = delegate->buttonToTriggerAction()) {
            std::weak_ptr<OVUpdateAvatarHandler> weak = handler;
            button->addAction(TouchUpInside, [weak](Control*) {
                if (auto self = weak.lock()) self->chooseAvatar();
            });
        }
    }
    return handler;
}

void OVUpdateAvatarHandler::chooseAvatar() {
    pickPhoto(false);
}

void OVUpdateAvatarHandler::pickPhoto(bool usingCamera) {
    if (m_updating) {
        Log::info("avatar: a change is still running; this tap is ignored");
        return;
    }
    std::weak_ptr<OVUpdateAvatarHandler> weak = weak_from_this();
    AlbumAndCameraUtil::sharedInstance().chooseImageFromSystemCompletion(
        [weak](const graphics::ImagePtr& image) {
            // A null image means the picker gave nothing and is ignored, as is a result arriving
            // after the handler was released.
            if (!image) return;
            if (auto self = weak.lock()) self->upload(image);
        },
        true, usingCamera);
}

fs::path OVUpdateAvatarHandler::avatarFilePath() {
    // The same path compressImageToFile writes to, taken without the folder checks.
    return Directories::temporary() / kAvatarFileName;
}

std::optional<fs::path> OVUpdateAvatarHandler::compressImageToFile(const graphics::ImagePtr& image) {
    // Scaled to the exact square, so a 3000 x 2000 photo becomes 612 x 612, stretched rather than
    // cropped.
    auto scaled = ImageUtils::scaleToSize(image, {double(kAvatarPixels), double(kAvatarPixels)});
    auto jpeg = scaled ? ImageUtils::jpegData(scaled, kJpegQuality) : std::nullopt;
    if (!jpeg) {
        Log::error("avatar: the picked image cannot be encoded");
        return std::nullopt;
    }
    auto dir = privateTemporaryFolder();
    if (!dir) return std::nullopt;
    fs::path path = *dir / kAvatarFileName;
    // The file is asked for with owner-only mode 0600.
    if (!writeFileAtomically(path, *jpeg, 0600)) {
        Log::error(format("avatar: cannot write %s", path.c_str()));
        return std::nullopt;
    }
    return path;
}

void OVUpdateAvatarHandler::upload(const graphics::ImagePtr& image) {
    // A second call while a flow runs returns before touching the spinner.
    if (m_updating) return;
    m_updating = true;
    m_spinner = ProgressView::showProgressInView(windowView());
    // From here on the flow holds itself and the image until its last step.
    auto self = shared_from_this();
    // Shrinking a large photo takes a while: off the main thread.
    runInBackground<std::optional<fs::path>>(
        [image] { return compressImageToFile(image); },
        [self, image](std::optional<fs::path> path) {
            // Every failure ends in finish with a message, which clears m_updating, removes the
            // spinner and shows the alert.
            if (!path) {
                self->finish("上传图片失败");
                return;
            }
            FileUploadManager::sharedManager().uploadFile(
                path->string(),
                [self, image](const std::optional<std::string>& url, const std::optional<Error>& error) {
                    if (error || !url) {
                        self->finish("上传图片失败");
                        return;
                    }
                    // Views that load the new URL find the picked image without a download.
                    net::ImageCache::shared().storeImage(image, *url);
                    self->sendAvatarUrl(image, *url);
                });
        });
}

void OVUpdateAvatarHandler::sendAvatarUrl(const graphics::ImagePtr& image, const std::string& url) {
    // Setting the flag and spinner here lets this step run on its own, without upload before it.
    m_updating = true;
    if (!m_spinner) m_spinner = ProgressView::showProgressInView(windowView());
    auto self = shared_from_this();
    // Taken now so the reply can tell whether the account changed meanwhile; with nobody signed in
    // it stays empty.
    std::string accountId;
    if (auto user = AccountManager::currentUser()) accountId = user->userId();
    SnakeAPI::userApiUpdateUserInfoWithDict(
        nlohmann::json{{"headimgurl", url}},
        [self, image, url, accountId](const nlohmann::json&) {
            // finish runs first, so the spinner goes and the lock lifts even when the account
            // check below drops the result.
            self->finish(std::nullopt);
            // The avatar belongs to the account it was sent for; when another one came in
            // meanwhile, the screen is not told of a change its account did not get.
            auto user = AccountManager::currentUser();
            if (!user || user->userId() != accountId) {
                Log::info("avatar: the new avatar was answered after its account was replaced");
                return;
            }
            user->setHeadImageUrl(url);
            NotificationUtils::sendNotification(NOTIFICATION_UPDATE_USER_KEY);
            if (auto delegate = self->delegate()) delegate->avatarUpdated(image, url);
        },
        [self](const Error& e) { self->finish(format("更新头像失败:%s", e.description.c_str())); });
}

void OVUpdateAvatarHandler::finish(const std::optional<std::string>& failure) {
    m_updating = false;
    if (m_spinner) m_spinner->dismiss();
    m_spinner = nullptr;
    // Success passes nullopt and shows no alert.
    if (failure) ConfirmView::showInView(windowView(), *failure);
}

void OVUpdateAvatarHandler::showSheet(View*) {
    Window* window = Window::keyWindow();
    ViewPtr host;
    // The sheet sits on the window's first subview, or on the window itself when it has none.
    if (window) host = window->subviews().empty() ? window->sharedFromThis() : window->subviews().front();
    std::weak_ptr<OVUpdateAvatarHandler> weak = weak_from_this();
    ActionSheet::show(host, "", "取消", {"拍照", "从手机相册选择"}, [weak](int index) {
        // A negative index becomes 2, which actionSheetClickedButtonAtIndex ignores, so closing
        // the sheet picks nothing.
        if (auto self = weak.lock()) self->actionSheetClickedButtonAtIndex(index < 0 ? 2 : index);
    });
}

void OVUpdateAvatarHandler::actionSheetClickedButtonAtIndex(int64_t buttonIndex) {
    // 0 is the first button (camera) and 1 the album; any other index, cancel included, does
    // nothing.
    if (buttonIndex != 0 && buttonIndex != 1) return;
    bool camera = buttonIndex == 0;
    // Holds the handler until the delayed pick has run.
    auto self = shared_from_this();
    // After the sheet has gone.
    RunLoop::main().schedule(0.1, [self, camera] { self->pickPhoto(camera); });
}
