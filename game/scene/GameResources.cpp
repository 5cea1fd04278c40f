#include "game/scene/GameResources.h"

#include <system_error>

#include "platform/foundation/Settings.h"

namespace fs = std::filesystem;

namespace {

fs::path findRoot() {
    std::error_code ec;
    const std::string configured = platform::Settings::string("resource_dir", "");
    if (!configured.empty()) return configured;
    const std::string source = platform::Settings::string("source_dir", "");
    if (!source.empty() && fs::is_directory(fs::path(source) / "resources", ec)) return fs::path(source) / "resources";
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    for (fs::path dir = ec ? fs::current_path(ec) : exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_directory(dir / "resources" / "sounds", ec)) return dir / "resources";
        if (dir == dir.parent_path()) break;
    }
    return "resources";
}

}  // namespace

fs::path GameResources::root() {
    // Settings may change between tests, so the lookup is not cached; it is cheap and rare.
    return findRoot();
}

fs::path GameResources::soundPath(const std::string& fileName) {
    return root() / "sounds" / fileName;
}

fs::path GameResources::soundPath(const std::string& name, const std::string& type) {
    return soundPath(name + "." + type);
}

fs::path GameResources::imagePath(const std::string& name) {
    return root() / "images" / (name + ".png");
}
