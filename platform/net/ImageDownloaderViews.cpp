/*
 * Adapters that give ImageDownloader::loadImage a setter for an image view or for a button's
 * background. Each setter holds only a weak_ptr, so a pending load does not keep the view alive,
 * and the setter does nothing once the view is gone. The view itself is the load's target, so a
 * later call on the same view makes earlier loads stale.
 */
#include "platform/net/ImageDownloaderViews.h"

namespace platform::net {

void setImageWithUrl(const std::shared_ptr<ui::ImageView>& view, const std::string& url, graphics::ImagePtr placeholder,
                     ImageDownloader::LoadOptions options, ImageDownloader::LoadCompletion completion) {
    std::weak_ptr<ui::ImageView> weak = view;
    ImageDownloader::shared().loadImage(
        view,
        [weak](graphics::ImagePtr image) {
            if (auto v = weak.lock()) v->setImage(std::move(image));
        },
        url, std::move(placeholder), options, std::move(completion));
}

void setBackgroundImageWithUrl(const std::shared_ptr<ui::Button>& button, const std::string& url,
                               ui::ControlState state, graphics::ImagePtr placeholder,
                               ImageDownloader::LoadCompletion completion) {
    std::weak_ptr<ui::Button> weak = button;
    ImageDownloader::shared().loadImage(
        button,
        [weak, state](graphics::ImagePtr image) {
            if (auto b = weak.lock()) b->setBackgroundImage(std::move(image), state);
        },
        url, std::move(placeholder), {}, std::move(completion));
}

}  // namespace platform::net
