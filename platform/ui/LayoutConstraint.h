#pragma once
// One rule that places a view: item.attribute = target.attribute × multiplier + constant.
// The target is the superview unless a sibling is named. Pins of an item's trailing or bottom
// edge to the same edge of its superview are insets: a positive constant moves the edge
// inward, as layout tools show them. Width and height without a target are fixed sizes.
// Code may change the constant of a named constraint; the superview is laid out again.
#include <memory>
#include <string>

namespace platform::ui {

class View;

enum class LayoutAttribute { Leading, Trailing, Top, Bottom, Width, Height, CenterX, CenterY };

class LayoutConstraint {
public:
    LayoutConstraint(const std::shared_ptr<View>& item, LayoutAttribute attribute, const std::shared_ptr<View>& target,
                     LayoutAttribute targetAttribute, double constant, double multiplier = 1.0);

    // A fixed width or height.
    static std::shared_ptr<LayoutConstraint> size(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                                  double constant);
    // A pin to the superview's matching attribute.
    static std::shared_ptr<LayoutConstraint> toSuperview(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                                         double constant, double multiplier = 1.0);

    double constant() const { return m_constant; }
    void setConstant(double constant);
    double multiplier() const { return m_multiplier; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    std::shared_ptr<View> item() const { return m_item.lock(); }
    LayoutAttribute attribute() const { return m_attribute; }
    // nullptr with hasTarget() true: the target is gone; hasTarget() false: the superview or none.
    std::shared_ptr<View> target() const { return m_target.lock(); }
    bool hasSiblingTarget() const { return m_hasSiblingTarget; }
    bool isFixedSize() const { return m_fixedSize; }
    LayoutAttribute targetAttribute() const { return m_targetAttribute; }

    static bool isHorizontal(LayoutAttribute a) {
        return a == LayoutAttribute::Leading || a == LayoutAttribute::Trailing || a == LayoutAttribute::Width ||
               a == LayoutAttribute::CenterX;
    }

private:
    void invalidate();

    std::weak_ptr<View> m_item;
    LayoutAttribute m_attribute;
    std::weak_ptr<View> m_target;
    bool m_hasSiblingTarget = false;
    bool m_fixedSize = false;
    LayoutAttribute m_targetAttribute;
    double m_constant;
    double m_multiplier;
    bool m_active = true;
    std::string m_name;
};

}  // namespace platform::ui
