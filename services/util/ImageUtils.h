#pragma once
// Redrawing an image at a size given in pixels: stretched, or scaled to cover and cropped
// around the centre. Results keep the image's scale (pixels per point). Pure functions,
// safe on any thread.
#include <optional>
#include <string>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/Image.h"

namespace ImageUtils {

using platform::graphics::ImagePtr;

// scaleToSize(image, size, true).
ImagePtr scaleToSize(const ImagePtr& image, platform::Size pixelSize);
// The image stretched to exactly `pixelSize` (aspect ratio not kept). An opaque result has
// every alpha at 255, the image laid over black. Nothing for an empty image or a size below
// one pixel.
ImagePtr scaleToSize(const ImagePtr& image, platform::Size pixelSize, bool opaque);

// imageByScalingAndCroppingForSize(image, size, true).
ImagePtr imageByScalingAndCroppingForPixelSize(const ImagePtr& image, platform::Size pixelSize);
// The image scaled by the larger of the two factors that make it cover `pixelSize`, centred
// on the axis that overflows and cut to the size. Nothing (and the line
// "could not scale image") for an empty image or a size below one pixel.
ImagePtr imageByScalingAndCroppingForSize(const ImagePtr& image, platform::Size pixelSize, bool opaque);

// JPEG bytes of the image at `quality` 0..1; nothing when it cannot be encoded.
std::optional<std::string> jpegData(const ImagePtr& image, double quality);

}  // namespace ImageUtils
