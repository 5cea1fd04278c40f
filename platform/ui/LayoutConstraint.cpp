/*
 * Builds layout constraints and asks for layout again when a constraint's constant or active state
 * changes. The item and target are held as weak pointers, so a constraint keeps no view alive.
 * m_hasSiblingTarget records at construction whether a target was given, which later tells a
 * target that has vanished apart from a pin to the superview.
 */
#include "platform/ui/LayoutConstraint.h"

#include "platform/ui/View.h"

namespace platform::ui {

LayoutConstraint::LayoutConstraint(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                   const std::shared_ptr<View>& target, LayoutAttribute targetAttribute,
                                   double constant, double multiplier)
    : m_item(item),
      m_attribute(attribute),
      m_target(target),
      m_hasSiblingTarget(target != nullptr),
      m_targetAttribute(targetAttribute),
      m_constant(constant),
      m_multiplier(multiplier) {}

std::shared_ptr<LayoutConstraint> LayoutConstraint::size(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                                         double constant) {
    // A fixed size has no target, repeats its own attribute as the target attribute, and carries
    // the fixed flag.
    auto c = std::make_shared<LayoutConstraint>(item, attribute, nullptr, attribute, constant);
    c->m_fixedSize = true;
    return c;
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::toSuperview(const std::shared_ptr<View>& item,
                                                                LayoutAttribute attribute, double constant,
                                                                double multiplier) {
    // Differs from size only in the missing fixed flag and in the multiplier it accepts.
    return std::make_shared<LayoutConstraint>(item, attribute, nullptr, attribute, constant, multiplier);
}

void LayoutConstraint::invalidate() {
    // If the item is gone, nothing is marked. Otherwise both the item and its superview are
    // marked, since a change can move the item within its parent and resize its own contents.
    if (auto item = m_item.lock()) {
        item->setNeedsLayout();
        if (auto parent = item->superview()) parent->setNeedsLayout();
    }
}

void LayoutConstraint::setConstant(double constant) {
    // Setting an equal value asks for no layout, as setActive does for an unchanged state.
    if (constant == m_constant) return;
    m_constant = constant;
    invalidate();
}

void LayoutConstraint::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    invalidate();
}

}  // namespace platform::ui
