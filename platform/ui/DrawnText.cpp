/*
 * Collects the texts a view draws at a scale and drops every entry without a rasterised image.
 */
#include "platform/ui/DrawnText.h"

#include "platform/ui/View.h"

namespace platform::ui {

std::vector<DrawnText> drawnTexts(const View& view, double scale) {
    std::vector<DrawnText> texts = view.drawnTexts(scale);
    std::erase_if(texts, [](const DrawnText& t) { return !t.image; });
    return texts;
}

}  // namespace platform::ui
