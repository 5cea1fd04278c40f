#pragma once
// The avatar change flow of a screen: pick a photo, stretch it to 612 x 612, write it as a
// JPEG, upload it, and make its URL the account's avatar on the server. The owning screen
// holds the handler; the handler holds its delegate weakly. Once a photo is picked the flow
// keeps itself alive until the server answered, even if its screen closes meanwhile.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "screens/account/OVUpdateAvatarHandlerDelegate.h"

namespace platform::ui {
class View;
}
class ProgressView;

class OVUpdateAvatarHandler : public std::enable_shared_from_this<OVUpdateAvatarHandler> {
public:
    static constexpr int kAvatarPixels = 612;
    static constexpr double kJpegQuality = 0.4;
    static constexpr const char* kAvatarFileName = "avatar.jpg";

    // Keeps the delegate weakly and wires its button (when it names one) to chooseAvatar().
    static std::shared_ptr<OVUpdateAvatarHandler> initWithDelegate(
        const std::shared_ptr<OVUpdateAvatarHandlerDelegate>& delegate);

    std::shared_ptr<OVUpdateAvatarHandlerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<OVUpdateAvatarHandlerDelegate>& delegate) { m_delegate = delegate; }

    void chooseAvatar();
    // Runs the flow from the album (or the camera). Ignored while an earlier flow of this
    // handler is still uploading or waiting for the server.
    void pickPhoto(bool usingCamera);
    // Writes the stretched JPEG into the app's private temporary folder; the file's path, or
    // nothing when the image cannot be encoded or the file cannot be written safely.
    static std::optional<std::filesystem::path> compressImageToFile(const platform::graphics::ImagePtr& image);
    // Where the avatar file goes.
    static std::filesystem::path avatarFilePath();

    // The camera-or-album sheet (no screen opens it; kept for a screen that wants the choice).
    void showSheet(platform::ui::View* sender);
    void actionSheetClickedButtonAtIndex(int64_t buttonIndex);

    // The steps after a pick: write and upload the file, then send its URL. Each shows its
    // failure over the window; the last tells the delegate.
    void upload(const platform::graphics::ImagePtr& image);
    void sendAvatarUrl(const platform::graphics::ImagePtr& image, const std::string& url);

    bool isUpdating() const { return m_updating; }

private:
    void finish(const std::optional<std::string>& failure);

    std::weak_ptr<OVUpdateAvatarHandlerDelegate> m_delegate;
    bool m_updating = false;
    std::shared_ptr<ProgressView> m_spinner;
};
