#pragma once
// The app's bundled files: layouts and images under the resources folder. The folder is the
// setting "resources_dir" when given, else the first "resources" folder found beside or above
// the program, else the source tree's (COILTREK_SOURCE_DIR).
#include <filesystem>
#include <string>

#include "platform/graphics/Image.h"

namespace platform::ui {

class Resources {
public:
    static std::filesystem::path root();
    static std::filesystem::path layoutPath(const std::string& name);
    // The image "name" (resources/images/name.png, or name@2x.png drawn at half size);
    // decoded once and cached. nullptr when there is no such image.
    static graphics::ImagePtr image(const std::string& name);
    static void clearCache();
};

}  // namespace platform::ui
