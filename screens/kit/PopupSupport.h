#pragma once
// What the popups share: loading the first object of their layout, and covering their host.
#include <memory>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/LayoutLoader.h"

namespace kit {

// The frame of a popup laid over `host`: all that the host shows (its bounds, scrolled or not).
// Without a host, the landscape screen.
inline platform::Rect hostFrame(const platform::ui::View* host) {
    if (host) return host->bounds();
    return platform::Rect{{0, 0}, platform::ui::Screen::landscapeSize()};
}

// The first object of the layout `name` as a T, framed to cover `host` (see hostFrame); a
// PopupView follows its host from then on.
template <typename T>
std::shared_ptr<T> loadPopup(const std::string& name, const platform::ui::View* host) {
    static const bool registered = platform::ui::registerLayoutClass<T>(name);
    (void)registered;
    std::string error;
    auto popup = std::dynamic_pointer_cast<T>(platform::ui::LayoutLoader::load(name, nullptr, &error));
    if (!popup) {
        platform::Log::error(platform::format("kit: cannot load %s: %s", name.c_str(), error.c_str()));
        return nullptr;
    }
    popup->setFrame(hostFrame(host));
    return popup;
}

}  // namespace kit
