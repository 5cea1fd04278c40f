#pragma once
// The result card: the final length and the QR code of the share link, drawn into an image
// for a share and never shown on screen. Its size and look come from its layout.
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class ShareView : public platform::ui::View {
public:
    const char* className() const override { return "ShareView"; }

    // The card from its layout, at the layout's size; nullptr when it cannot be loaded.
    static std::shared_ptr<ShareView> load();

    std::shared_ptr<platform::ui::Label> length() const { return outlet<platform::ui::Label>("length"); }
    std::shared_ptr<platform::ui::ImageView> qrCodeImageView() const {
        return outlet<platform::ui::ImageView>("qrCodeImageView");
    }
};
