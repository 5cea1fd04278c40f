/*
 * Works out where a picture lands inside a view's bounds for each content mode, and draws it
 * there. The view clips the picture to its bounds, rounded or not, only when it clips to bounds
 * and either has rounded corners or the placed picture spills past the bounds. ImageView holds one
 * image and a mode, and both its natural size and its drawing go through the two free functions,
 * which other views can also call.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

namespace platform::ui {

// Example with a 200x100 image in 100x100 bounds at the origin: AspectFit takes s = min(0.5, 1) =
// 0.5 and gives 100x50 at y 25, while AspectFill takes s = 1 and gives 200x100 at x -50, which
// spills out. An empty side returns the bounds unchanged, so no division by zero happens.
Rect placeImage(Size img, Rect b, ContentMode mode) {
    if (img.width <= 0 || img.height <= 0) return b;
    switch (mode) {
        case ContentMode::ScaleToFill:
            return b;
        case ContentMode::AspectFit:
        case ContentMode::AspectFill: {
            double sx = b.size.width / img.width, sy = b.size.height / img.height;
            double s = mode == ContentMode::AspectFit ? std::min(sx, sy) : std::max(sx, sy);
            Size size{img.width * s, img.height * s};
            return Rect{{b.midX() - size.width / 2, b.midY() - size.height / 2}, size};
        }
        case ContentMode::Center:
            return Rect{{b.midX() - img.width / 2, b.midY() - img.height / 2}, img};
        case ContentMode::Top:
            return Rect{{b.midX() - img.width / 2, b.minY()}, img};
        case ContentMode::Bottom:
            return Rect{{b.midX() - img.width / 2, b.maxY() - img.height}, img};
        case ContentMode::Left:
            return Rect{{b.minX(), b.midY() - img.height / 2}, img};
        case ContentMode::Right:
            return Rect{{b.maxX() - img.width, b.midY() - img.height / 2}, img};
    }
    // Reached only by a mode value outside the cases above.
    return b;
}

ImageView::ImageView(Rect frame, ImagePtr image) : View(frame), m_image(std::move(image)) {
    setUserInteractionEnabled(false);
}

Size ImageView::intrinsicContentSize() const {
    // Without an image the size is reported as -1 by -1.
    if (!m_image) return {-1, -1};
    return {m_image->pointWidth(), m_image->pointHeight()};
}

void drawImageInView(ViewPainter& painter, const View& view, const ImagePtr& image, Rect b, ContentMode mode,
                     ImageDrawOptions options) {
    if (!image || image->width <= 0 || image->height <= 0) return;
    // Placement uses the image's size in points; the guard above checks its pixel sides.
    Rect dst = placeImage({image->pointWidth(), image->pointHeight()}, b, mode);
    bool overflows = dst.minX() < b.minX() || dst.minY() < b.minY() || dst.maxX() > b.maxX() || dst.maxY() > b.maxY();
    // The radius is capped at half the shorter side: 100x60 bounds with radius 50 clip at 30,
    // giving fully round ends.
    if (view.clipsToBounds() && (view.cornerRadius() > 0 || overflows)) {
        options.clip = b;
        options.clipRadius = std::min(view.cornerRadius(), std::min(b.size.width, b.size.height) / 2);
    }
    painter.drawImage(image, dst, options);
}

void ImageView::drawContent(ViewPainter& painter) {
    drawImageInView(painter, *this, m_image, Rect{{0, 0}, frame().size}, m_contentMode);
}

}  // namespace platform::ui
