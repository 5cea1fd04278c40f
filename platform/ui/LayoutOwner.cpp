/*
 * Keeps an owner's name-keyed view outlets, constraint outlets and action handlers, filled by the
 * layout loader and read by the owner's code and by controls when events fire. View outlets are
 * weak, so lookups return nullptr once a view is gone, while constraint outlets keep their
 * constraints alive.
 */
#include "platform/ui/LayoutOwner.h"

#include "platform/foundation/Log.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

namespace platform::ui {

void LayoutOwner::setOutlet(const std::string& name, const std::shared_ptr<View>& view) {
    m_outlets[name] = view;
}

void LayoutOwner::setConstraintOutlet(const std::string& name, const std::shared_ptr<LayoutConstraint>& constraint) {
    m_constraintOutlets[name] = constraint;
}

std::shared_ptr<View> LayoutOwner::outletView(const std::string& name) const {
    auto it = m_outlets.find(name);
    // A missing name and an expired view both give nullptr.
    return it == m_outlets.end() ? nullptr : it->second.lock();
}

std::shared_ptr<LayoutConstraint> LayoutOwner::constraintOutlet(const std::string& name) const {
    auto it = m_constraintOutlets.find(name);
    return it == m_constraintOutlets.end() ? nullptr : it->second;
}

// Linear scan in name order; a null view or no match gives "".
std::string LayoutOwner::outletNameOf(const View* view) const {
    for (const auto& [name, outlet] : m_outlets)
        if (view && outlet.lock().get() == view) return name;
    return "";
}

void LayoutOwner::registerAction(const std::string& selector, Action action) {
    m_actions[selector] = std::move(action);
}

bool LayoutOwner::performAction(const std::string& selector, View* sender) {
    auto it = m_actions.find(selector);
    // An unknown selector and an empty handler both log and return false.
    if (it == m_actions.end() || !it->second) {
        Log::warning(format("ui: no handler for action %s", selector.c_str()));
        return false;
    }
    auto action = it->second;  // the handler may replace itself
    action(sender);
    return true;
}

}  // namespace platform::ui
