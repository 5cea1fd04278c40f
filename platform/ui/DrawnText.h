#pragma once
// The texts a view draws: the rasterised image, where it goes and the room the view gives it.
// The views draw from these, and a layout check measures them (a text that needs more lines
// than its view shows, or whose letters leave their room, is cut off).
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/TextRasterizer.h"

namespace platform::ui {

class View;

struct DrawnText {
    std::string text;
    graphics::TextStyle style;  // as rasterised: size, scale, wrapping and lines
    graphics::ImagePtr image;   // nullptr for an empty text
    Rect rect;                  // where the image goes, in the view's coordinates
    Rect room;                  // the part of the view the text keeps to
};

// Every text `view` draws for a target of `scale` pixels per point (View::drawnTexts: a label's
// text, a button's title, a segmented control's titles, a text field's text or placeholder, a
// badge's number), less the empty ones.
std::vector<DrawnText> drawnTexts(const View& view, double scale);

}  // namespace platform::ui
