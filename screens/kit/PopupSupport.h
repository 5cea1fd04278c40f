#pragma once
// What the popups share: loading the first object of their layout, and the landscape frame.
#include <memory>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutLoader.h"

namespace kit {

// Origin (0, 0), width the larger and height the smaller side of the screen. Popups take it
// when they open and again whenever their host is resized (the window changed size).
inline platform::Rect landscapeFrame() {
    return platform::Rect{{0, 0}, platform::ui::Screen::landscapeSize()};
}

// The first object of the layout `name` as a T, framed as the landscape screen: origin (0, 0),
// width the larger and height the smaller side of the screen, however the screen is held.
// The class also overrides superviewSizeChanged() to take landscapeFrame() again.
template <typename T>
std::shared_ptr<T> loadPopup(const std::string& name) {
    static const bool registered = platform::ui::registerLayoutClass<T>(name);
    (void)registered;
    std::string error;
    auto popup = std::dynamic_pointer_cast<T>(platform::ui::LayoutLoader::load(name, nullptr, &error));
    if (!popup) {
        platform::Log::error(platform::format("kit: cannot load %s: %s", name.c_str(), error.c_str()));
        return nullptr;
    }
    popup->setFrame(landscapeFrame());
    return popup;
}

}  // namespace kit
