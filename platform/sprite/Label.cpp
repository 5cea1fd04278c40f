/*
 * Builds labels through the protected constructor, storing the given font name.
 */
#include "platform/sprite/Label.h"

namespace platform::sprite {

LabelPtr Label::create(std::string fontName) {
    LabelPtr l(new Label());
    l->m_fontName = std::move(fontName);
    return l;
}

}  // namespace platform::sprite
