#pragma once
// Where the app's own images and sounds live: the setting "resource_dir" when given, else the
// "resources" folder of the source tree the tests run from, else the nearest "resources"
// folder above the running program.
#include <filesystem>
#include <string>

class GameResources {
public:
    static std::filesystem::path root();
    // resources/sounds/<fileName>, e.g. "kill.mp3".
    static std::filesystem::path soundPath(const std::string& fileName);
    // A sound named as a resource and its type: ("bg", "mp3").
    static std::filesystem::path soundPath(const std::string& name, const std::string& type);
    // resources/images/<name>.png.
    static std::filesystem::path imagePath(const std::string& name);
};
