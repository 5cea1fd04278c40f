#pragma once
// A number badge on the corner of a view: a red capsule with white text, hidden at 0,
// "99+" above 99. By default its centre sits 2 points right of the target's right edge, on
// its top edge; centreOffset moves it from there. It keeps that place when the target is laid
// out or resized later.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/DrawnText.h"
#include "platform/ui/View.h"

namespace platform::ui {

class BadgeView : public View {
public:
    BadgeView();
    const char* className() const override { return "BadgeView"; }

    // The badge on `target`, made on first use (a subview of the target).
    static std::shared_ptr<BadgeView> badgeOn(const ViewPtr& target);

    int64_t value() const { return m_value; }
    void setValue(int64_t value);
    // The text shown for a value ("" for 0 or less).
    static std::string textForValue(int64_t value);

    Color badgeColor() const { return m_color; }
    void setBadgeColor(Color c) { m_color = c; }
    Color textColor() const { return m_textColor; }
    void setTextColor(Color c) { m_textColor = c; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    Point centerOffset() const { return m_offset; }
    void setCenterOffset(Point offset);

    // Places the badge on its target's corner.
    void updatePlacement();
    // The capsule around the text.
    Size intrinsicContentSize() const override;
    void drawContent(ViewPainter& painter) override;
    // The number as drawn, centred in the capsule.
    DrawnText drawnText(double scale) const;
    std::vector<DrawnText> drawnTexts(double scale) const override;

private:
    std::shared_ptr<LayoutConstraint> m_centerX;
    std::shared_ptr<LayoutConstraint> m_centerY;
    int64_t m_value = 0;
    Color m_color = Color::rgb(255, 59, 48);
    Color m_textColor = Color::white();
    double m_fontSize = 12;
    Point m_offset;
};

}  // namespace platform::ui
