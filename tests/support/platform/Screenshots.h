#pragma once
// Screenshots the tests keep for a look by eye (layout shots, rendered popups). They are
// written for speed, not size: a sanitizer build writes hundreds of them, up to 4K, per run.
#include <filesystem>

#include "platform/graphics/Image.h"

namespace testenv {

// Writes `image` as a PNG file, making its folder; false when it cannot be written.
bool saveScreenshot(const platform::graphics::Image& image, const std::filesystem::path& path);

}  // namespace testenv
