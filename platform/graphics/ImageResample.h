#pragma once
// Drawing an image into a new canvas at another size: enlarging interpolates, shrinking
// averages the source pixels under each destination pixel. Pure, safe on any thread.
#include "platform/graphics/Image.h"

namespace platform::graphics {

// A canvas of canvasW x canvasH pixels (of `scale` pixels per point) with `src` drawn into the
// rectangle (x, y, w, h), given in canvas pixels; what falls outside is cut off. An opaque
// canvas has every alpha at 255 (the image over black), otherwise the uncovered parts stay
// clear. The caller checks that the sizes are positive and sane.
ImagePtr drawImageInto(const Image& src, int canvasW, int canvasH, double x, double y, double w, double h, double scale,
                       bool opaque);

}  // namespace platform::graphics
