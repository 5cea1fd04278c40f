#pragma once
// What a layout file connects to: named outlets (views and constraints) and named actions.
// Screens, popups and cells are owners; a layout binds into its owner as it loads.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform::ui {

class View;
class LayoutConstraint;

class LayoutOwner {
public:
    using Action = std::function<void(View* sender)>;

    virtual ~LayoutOwner() = default;

    // Outlets are held weakly, as a layout's views belong to their superviews.
    void setOutlet(const std::string& name, const std::shared_ptr<View>& view);
    void setConstraintOutlet(const std::string& name, const std::shared_ptr<LayoutConstraint>& constraint);
    std::shared_ptr<View> outletView(const std::string& name) const;
    template <typename T>
    std::shared_ptr<T> outlet(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(outletView(name));
    }
    std::shared_ptr<LayoutConstraint> constraintOutlet(const std::string& name) const;
    // The name of the outlet that holds `view`, or "" (for messages about a view).
    std::string outletNameOf(const View* view) const;

    // Actions named in a layout ("back:") run the handler registered under that name; a
    // layout may load before or after the registration, since the lookup happens at the event.
    void registerAction(const std::string& selector, Action action);
    // Runs the action; false (and a log line) when no handler is registered under the name.
    bool performAction(const std::string& selector, View* sender);
    bool hasAction(const std::string& selector) const { return m_actions.count(selector) > 0; }

    // Called once a layout has bound everything into this owner.
    virtual void awakeFromLayout() {}

private:
    std::map<std::string, std::weak_ptr<View>> m_outlets;
    std::map<std::string, std::shared_ptr<LayoutConstraint>> m_constraintOutlets;
    std::map<std::string, Action> m_actions;
};

}  // namespace platform::ui
