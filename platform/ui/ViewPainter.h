#pragma once
// What a view draws its content with. Rectangles are in the view's own coordinates (its
// bounds); the renderer maps them to pixels. Implemented over SDL by the graphics code.
#include <optional>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace platform::ui {

using graphics::Color;
using graphics::ImagePtr;

struct ImageDrawOptions {
    double alpha = 1;
    Color tint = Color::white();  // multiplies the image's colours (a highlighted button darkens)
    // Clips the image to this rectangle with rounded corners (a circle for an avatar).
    std::optional<Rect> clip;
    double clipRadius = 0;
};

class ViewPainter {
public:
    virtual ~ViewPainter() = default;
    // Pixels per point of the target.
    virtual double scale() const = 0;
    virtual void fillRect(Rect rect, Color color) = 0;
    virtual void fillRoundedRect(Rect rect, double radius, Color color) = 0;
    virtual void strokeRoundedRect(Rect rect, double radius, double width, Color color) = 0;
    virtual void drawLine(Point a, Point b, double width, Color color) = 0;
    // The image stretched into `destination`.
    virtual void drawImage(const ImagePtr& image, Rect destination, const ImageDrawOptions& options = {}) = 0;
};

// How an image sits in an image view.
enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center, Top, Bottom, Left, Right };

// Where an image of `imageSize` points goes inside `bounds` for a content mode.
Rect placeImage(Size imageSize, Rect bounds, ContentMode mode);

}  // namespace platform::ui
