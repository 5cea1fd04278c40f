#pragma once
// Presents the system photo picker over the top-most screen and hands the picked image to one
// completion. While the picker shows, the app allows every orientation; afterwards only
// landscape again.
#include <functional>
#include <memory>

#include "platform/graphics/Image.h"

namespace platform::ui {
class ImagePickerController;
class ViewController;
struct ImagePickerMediaInfo;
}  // namespace platform::ui

class AlbumAndCameraUtil {
public:
    using Completion = std::function<void(const platform::graphics::ImagePtr& image)>;

    // Orientation masks: every orientation while the picker shows, landscape otherwise.
    static constexpr uint64_t kPickerOrientationMask = 30;
    static constexpr uint64_t kNormalOrientationMask = 24;

    static AlbumAndCameraUtil& sharedInstance();

    // Shows the picker (the camera when asked, which this desktop does not have: then an alert
    // says so and the completion is dropped). The completion replaces any kept one and runs at
    // most once, with the picked image.
    void chooseImageFromSystemCompletion(Completion completion, bool allowsEditing, bool usingCamera);

    // The picker's answers.
    void imagePickerController(platform::ui::ImagePickerController& picker,
                               const platform::ui::ImagePickerMediaInfo& info);
    void imagePickerControllerDidCancel(platform::ui::ImagePickerController& picker);

    // The screen the picker is presented on: from the window's root, follow the presented
    // screens up to the last one.
    static std::shared_ptr<platform::ui::ViewController> topMostController();

    bool hasCompletion() const { return static_cast<bool>(m_imageChooseCompletion); }
    static void resetForTesting();

private:
    Completion m_imageChooseCompletion;
};
