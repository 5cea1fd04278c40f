/*
 * Finds the resources folder and loads images from it, caching each name's result in a
 * process-wide map guarded by a mutex.
 */
#include "platform/ui/Resources.h"

#include <unistd.h>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/ImageCodec.h"

namespace platform::ui {

namespace fs = std::filesystem;

namespace {

std::mutex g_mutex;
std::map<std::string, graphics::ImagePtr> g_images;

// A folder counts as resources when it has a layouts or images subfolder; filesystem errors count
// as no.
bool looksLikeResources(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p / "layouts", ec) || fs::is_directory(p / "images", ec);
}

}  // namespace

fs::path Resources::root() {
    std::string configured = Settings::string("resources_dir", "");
    if (!configured.empty()) return configured;
    std::error_code ec;
    // The executable's path comes from the Linux /proc/self/exe link; each directory from there up
    // to the root is checked for a resources folder or a share-style install.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (looksLikeResources(dir / "resources")) return dir / "resources";
            if (looksLikeResources(dir / "share" / "coiltrek" / "resources"))
                return dir / "share" / "coiltrek" / "resources";
            if (dir == dir.root_path()) break;
        }
    }
    if (const char* source = std::getenv("COILTREK_SOURCE_DIR")) return fs::path(source) / "resources";
#ifdef COILTREK_BUILD_RESOURCES_DIR
    // A program run from a build folder outside the checkout finds nothing above it: the
    // checkout it was built from still has the resources.
    if (looksLikeResources(COILTREK_BUILD_RESOURCES_DIR)) return COILTREK_BUILD_RESOURCES_DIR;
#endif
    // The last fallback is relative, so it resolves against the current working directory.
    return "resources";
}

fs::path Resources::layoutPath(const std::string& name) {
    return root() / "layouts" / (name + ".json");
}

graphics::ImagePtr Resources::image(const std::string& name) {
    // Empty names and names containing ".." return nullptr without using the cache, keeping
    // lookups inside the images folder.
    if (name.empty() || name.find("..") != std::string::npos) return nullptr;
    {
        std::lock_guard lock(g_mutex);
        if (auto it = g_images.find(name); it != g_images.end()) return it->second;
    }
    // The lock is not held while decoding, so two threads asking for the same new name may both
    // decode it; the later store wins.
    fs::path dir = root() / "images";
    graphics::ImagePtr image;
    std::error_code ec;
    if (fs::exists(dir / (name + "@2x.png"), ec)) {
        if (auto decoded = graphics::loadImageFile(dir / (name + "@2x.png"))) {
            // The decoded image is copied so its scale can be set to 2.
            auto copy = std::make_shared<graphics::Image>(*decoded);
            copy->scale = 2.0;
            image = copy;
        }
    }
    if (!image) image = graphics::loadImageFile(dir / (name + ".png"));
    if (!image) image = graphics::loadImageFile(dir / (name + ".jpg"));
    if (!image) Log::warning(format("ui: no image named %s", name.c_str()));
    std::lock_guard lock(g_mutex);
    // Failures are cached as nullptr too, so the warning is logged once per name until clearCache.
    g_images[name] = image;
    return image;
}

void Resources::clearCache() {
    std::lock_guard lock(g_mutex);
    g_images.clear();
}

}  // namespace platform::ui
