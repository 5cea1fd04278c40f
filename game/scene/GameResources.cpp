/*
 * Builds paths to bundled sound files in the sounds folder under the resource root; ("bg", "mp3")
 * gives sounds/bg.mp3.
 */
#include "game/scene/GameResources.h"

#include "platform/ui/Resources.h"

std::filesystem::path GameResources::soundPath(const std::string& fileName) {
    return platform::ui::Resources::root() / "sounds" / fileName;
}

std::filesystem::path GameResources::soundPath(const std::string& name, const std::string& type) {
    return soundPath(name + "." + type);
}
