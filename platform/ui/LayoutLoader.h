#pragma once
// Layout files: JSON under resources/layouts/, named after the class they lay out. A file
// holds "objects", a list of top-level view trees; the first is what a load returns (a
// screen's view, a popup, a cell). Each view names its "class" and may carry an "id" (for
// constraints between siblings), an "outlet", a "tag", its look, its texts and images,
// "actions" ({"event", "selector"}) and "constraints" ({"attr", "to", "toAttr", "constant",
// "multiplier", "name"}; "to" is "superview" by default or a sibling's id; a named constraint
// becomes a constraint outlet). Outlets and actions bind to the owner given, or to the
// first object itself when there is none (popups and cells own their layouts).
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/View.h"

namespace platform::ui {

class LayoutLoader {
public:
    using Factory = std::function<ViewPtr()>;

    // Loads resources/layouts/<name>.json; nullptr and `error` set when it cannot.
    static ViewPtr load(const std::string& name, LayoutOwner* owner, std::string* error = nullptr);
    static ViewPtr loadJson(const nlohmann::json& layout, LayoutOwner* owner, std::string* error = nullptr);

    // Lets layouts make views of an app class ("ConfirmView", "MailViewCell").
    static void registerClass(const std::string& className, Factory factory);
    static bool hasClass(const std::string& className);

    // "#RRGGBB", "#RRGGBBAA", or [r, g, b] / [r, g, b, alpha] with 0..255 channels.
    static bool parseColor(const nlohmann::json& value, Color& out);
};

// Registers a view class for layouts at static initialisation:
//   static const bool registered = registerLayoutClass<ConfirmView>("ConfirmView");
template <typename T>
bool registerLayoutClass(const std::string& name) {
    LayoutLoader::registerClass(name, [] { return std::make_shared<T>(); });
    return true;
}

}  // namespace platform::ui
