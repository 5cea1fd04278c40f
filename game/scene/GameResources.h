#pragma once
// The game's bundled sounds, in the "sounds" folder of the app's resources.
#include <filesystem>
#include <string>

class GameResources {
public:
    // resources/sounds/<fileName>, e.g. "kill.mp3".
    static std::filesystem::path soundPath(const std::string& fileName);
    // A sound named as a resource and its type: ("bg", "mp3").
    static std::filesystem::path soundPath(const std::string& name, const std::string& type);
};
