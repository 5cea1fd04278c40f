#pragma once
// Loaders that put a downloaded image into an image view or a button (see
// ImageDownloader::loadImage: placeholder at once, memory and disk caches, stale answers for a
// view that asked for another URL since are dropped).
#include <memory>
#include <string>

#include "platform/net/ImageDownloader.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace platform::net {

// The view shows `placeholder` (when given) and then the image of `url`, unless
// options.manualSetImage leaves that to `completion`.
void setImageWithUrl(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                     graphics::ImagePtr placeholder = nullptr, ImageDownloader::LoadOptions options = {},
                     ImageDownloader::LoadCompletion completion = {});

// The button's background image for `state` likewise.
void setBackgroundImageWithUrl(const std::shared_ptr<ui::Button>& button, const std::string& url,
                               ui::ControlState state = ui::ControlState::Normal,
                               graphics::ImagePtr placeholder = nullptr,
                               ImageDownloader::LoadCompletion completion = {});

}  // namespace platform::net
