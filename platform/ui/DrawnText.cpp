#include "platform/ui/DrawnText.h"

#include "platform/ui/BadgeView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TextField.h"

namespace platform::ui {

std::vector<DrawnText> drawnTexts(const View& view, double scale) {
    std::vector<DrawnText> texts;
    if (auto* label = dynamic_cast<const Label*>(&view))
        texts.push_back(label->drawnText(scale));
    else if (auto* button = dynamic_cast<const Button*>(&view))
        texts.push_back(button->drawnTitle(scale));
    else if (auto* segments = dynamic_cast<const SegmentedControl*>(&view))
        texts = segments->drawnTitles(scale);
    else if (auto* field = dynamic_cast<const TextField*>(&view))
        texts.push_back(field->drawnText(scale));
    else if (auto* badge = dynamic_cast<const BadgeView*>(&view))
        texts.push_back(badge->drawnText(scale));
    std::erase_if(texts, [](const DrawnText& t) { return !t.image; });
    return texts;
}

}  // namespace platform::ui
