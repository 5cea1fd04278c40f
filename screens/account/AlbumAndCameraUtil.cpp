/*
 * A single shared instance presents the system image picker and keeps the caller's completion
 * until the picker answers. The picker's finish and cancel callbacks go back to the shared
 * instance, which restores the normal orientation mask, dismisses the picker, and runs or drops
 * the completion. Every exit path puts the normal orientation mask back, including the ones where
 * the picker is never shown. The completion is stored only after a presentation succeeds.
 */
#include "screens/account/AlbumAndCameraUtil.h"

#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Window.h"
#include "screens/app/AppDelegate.h"

using namespace platform;
using namespace platform::ui;

AlbumAndCameraUtil& AlbumAndCameraUtil::sharedInstance() {
    // A function-local static, so it is built on first use.
    static AlbumAndCameraUtil instance;  // thread-safe first initialisation
    return instance;
}

void AlbumAndCameraUtil::resetForTesting() {
    // Clears only the kept completion; the orientation mask is not touched.
    sharedInstance().m_imageChooseCompletion = nullptr;
}

std::shared_ptr<ViewController> AlbumAndCameraUtil::topMostController() {
    Window* window = Window::keyWindow();
    // With no key window, there is nothing to present on.
    if (!window) return nullptr;
    auto top = window->rootViewController();
    // Alerts are views here, never screens, so every presented screen counts.
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

void AlbumAndCameraUtil::chooseImageFromSystemCompletion(Completion completion, bool allowsEditing, bool usingCamera) {
    // The picker mask is set before anything else, so each early return below must restore the
    // normal mask.
    AppDelegate::shared().setOrientationMask(kPickerOrientationMask);
    auto picker = std::make_shared<ImagePickerController>();
    if (usingCamera) {
        if (!ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
            Window* window = Window::keyWindow();
            AlertView::show(window ? window->sharedFromThis() : nullptr, "", "抱歉，你的设备不支持相机", {"好"},
                            nullptr);
            AppDelegate::shared().setOrientationMask(kNormalOrientationMask);
            return;
        }
        picker->setSourceType(ImagePickerSourceType::Camera);
    } else {
        picker->setSourceType(ImagePickerSourceType::PhotoLibrary);
    }
    // The callbacks look up the shared instance rather than capturing this, so the picker holds no
    // pointer to the caller.
    picker->didFinishPickingMedia = [](ImagePickerController& p, const ImagePickerMediaInfo& info) {
        sharedInstance().imagePickerController(p, info);
    };
    picker->didCancel = [](ImagePickerController& p) { sharedInstance().imagePickerControllerDidCancel(p); };
    picker->setAllowsEditing(allowsEditing);
    auto top = topMostController();
    // The picker can fail to show either because no screen was found or because
    // presentViewController refused.
    if (!top || !top->presentViewController(picker, true)) {
        Log::warning("photo picker: no screen can present it now");
        AppDelegate::shared().setOrientationMask(kNormalOrientationMask);
        return;
    }
    // On the early returns above nothing is stored, and a completion kept from an earlier call
    // stays.
    m_imageChooseCompletion = std::move(completion);
}

void AlbumAndCameraUtil::imagePickerController(ImagePickerController& picker, const ImagePickerMediaInfo& info) {
    AppDelegate::shared().setOrientationMask(kNormalOrientationMask);
    // The edited image is preferred when editing produced one; the image may still be null if the
    // info holds neither.
    auto image = info.editedImage ? info.editedImage : info.originalImage;
    Log::info("选中了图片");
    picker.dismissViewController(false);
    // Released before it runs, so it runs at most once.
    auto completion = std::move(m_imageChooseCompletion);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly.
    m_imageChooseCompletion = nullptr;
    if (completion) completion(image);
}

void AlbumAndCameraUtil::imagePickerControllerDidCancel(ImagePickerController& picker) {
    AppDelegate::shared().setOrientationMask(kNormalOrientationMask);
    picker.dismissViewController(true);
    // A cancel drops the completion without calling it.
    m_imageChooseCompletion = nullptr;
}
