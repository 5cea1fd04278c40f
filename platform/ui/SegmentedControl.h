#pragma once
// A row of segments, one of them selected; picking another sends ValueChanged.
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/DrawnText.h"

namespace platform::ui {

class SegmentedControl : public Control {
public:
    explicit SegmentedControl(Rect frame = {}, std::vector<std::string> titles = {});
    const char* className() const override { return "SegmentedControl"; }

    const std::vector<std::string>& titles() const { return m_titles; }
    void setTitles(std::vector<std::string> titles);
    size_t numberOfSegments() const { return m_titles.size(); }
    // -1 when none is selected. Setting it from code sends no event.
    int selectedSegmentIndex() const { return m_selected; }
    void setSelectedSegmentIndex(int index);
    Color tintColor() const { return m_tint; }
    void setTintColor(Color c) { m_tint = c; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size) { m_fontSize = size; }

    void drawContent(ViewPainter& painter) override;
    // The segments' titles as drawn, each centred in its segment less 3 points on each side.
    std::vector<DrawnText> drawnTitles(double scale) const;
    std::vector<DrawnText> drawnTexts(double scale) const override;

protected:
    void trackingEnded(bool inside, Point location) override;

private:
    std::vector<std::string> m_titles;
    int m_selected = -1;
    Color m_tint = Color::rgb(0, 122, 255);
    double m_fontSize = 14;
};

}  // namespace platform::ui
