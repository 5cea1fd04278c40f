#pragma once
// Pictures of a view tree drawn with the software renderer, written to <build>/ui-shots/ for a
// look by eye.
#include <filesystem>

#include "platform/graphics/ImageCodec.h"
#include "platform/ui/render/ViewRenderer.h"
#include "tests/support/TestEnvironment.h"

namespace uitest {

// Draws `view` at `scale` pixels a point and writes it to <build>/ui-shots/<name>; returns the
// picture (null when it could not be drawn).
inline platform::graphics::ImagePtr shoot(platform::ui::View& view, const std::filesystem::path& name,
                                          double scale = 1.0) {
    auto image = platform::graphics::renderViewToImage(view, scale);
    if (image) platform::graphics::savePng(*image, testenv::binaryDir() / "ui-shots" / name);
    return image;
}

}  // namespace uitest
