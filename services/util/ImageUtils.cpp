/*
 * Checks the input image and the requested pixel size, then hands the drawing to drawImageInto.
 * scaleToSize fills the whole canvas, while the crop variant works out a cover layout in points
 * and converts it to pixels with the image's scale. The two-argument forms pass opaque = true.
 * jpegData maps a quality of 0..1 to the encoder's integer range 0..100.
 */
#include "services/util/ImageUtils.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageResample.h"

using platform::graphics::Image;
using platform::graphics::ImagePtr;

namespace {

// Larger canvases are refused rather than allocated.
constexpr double kMaxSide = 16384;

// An image is drawable only if its buffer holds exactly width × height RGBA bytes, so a 2×3 image
// needs 24 bytes; any other count is refused.
bool usable(const ImagePtr& image) {
    return image && image->width > 0 && image->height > 0 && image->scale > 0 &&
           image->rgba.size() == static_cast<size_t>(image->width) * image->height * 4;
}

// The canvas size in whole pixels, or nothing for a size below one pixel (zero, negative,
// not a number) or beyond the largest canvas.
std::optional<std::pair<int, int>> canvasSize(platform::Size size) {
    // Rounds before checking, so 0.6 becomes 1 and is accepted while 0.4 becomes 0 and is refused.
    // The negated test also refuses NaN, because every comparison with NaN is false.
    double w = std::round(size.width), h = std::round(size.height);
    if (!(w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide)) return std::nullopt;
    return std::make_pair(static_cast<int>(w), static_cast<int>(h));
}

}  // namespace

namespace ImageUtils {

ImagePtr scaleToSize(const ImagePtr& image, platform::Size pixelSize) {
    return scaleToSize(image, pixelSize, true);
}

ImagePtr scaleToSize(const ImagePtr& image, platform::Size pixelSize, bool opaque) {
    auto canvas = canvasSize(pixelSize);
    if (!usable(image) || !canvas) return nullptr;
    auto [w, h] = *canvas;
    return platform::graphics::drawImageInto(*image, w, h, 0, 0, w, h, image->scale, opaque);
}

ImagePtr imageByScalingAndCroppingForPixelSize(const ImagePtr& image, platform::Size pixelSize) {
    return imageByScalingAndCroppingForSize(image, pixelSize, true);
}

ImagePtr imageByScalingAndCroppingForSize(const ImagePtr& image, platform::Size pixelSize, bool opaque) {
    auto canvas = canvasSize(pixelSize);
    if (!usable(image) || !canvas) {
        platform::Log::info("could not scale image");
        return nullptr;
    }
    // The layout is worked out in points, as the image's own size is; drawing is in pixels.
    double s = image->scale;
    double targetW = canvas->first / s, targetH = canvas->second / s;
    double w = image->pointWidth(), h = image->pointHeight();
    double x = 0, y = 0, drawnW = w, drawnH = h;
    // An image whose point size already equals the target is drawn at its own size at the origin.
    if (w != targetW || h != targetH) {
        // Example: a 200×100-point image at scale 2 into a 400×400-pixel canvas gives a target of
        // 200×200 points, fw = 1, fh = 2 and factor 2. It is drawn at 400×200 points, and since fw
        // < fh, x = (200 − 400) / 2 = −100. In pixels that is x = −200 with a width of 800, which
        // shows the middle half.
        double fw = targetW / w, fh = targetH / h;
        double factor = std::max(fw, fh);
        drawnW = w * factor;
        drawnH = h * factor;
        // Equal factors mean the aspect ratios match and the scaled image fills the canvas
        // exactly, so neither offset is set.
        if (fw > fh)
            y = (targetH - drawnH) * 0.5;
        else if (fw < fh)
            x = (targetW - drawnW) * 0.5;
    }
    return platform::graphics::drawImageInto(*image, canvas->first, canvas->second, x * s, y * s, drawnW * s,
                                             drawnH * s, s, opaque);
}

std::optional<std::string> jpegData(const ImagePtr& image, double quality) {
    if (!usable(image)) return std::nullopt;
    // Quality outside 0..1 is clamped and then rounded: 1.7 gives 100, and 0.756 gives 76.
    int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    std::string out;
    // A failed encoding yields nothing rather than partial bytes.
    if (!platform::graphics::encodeJpeg(*image, q, out)) return std::nullopt;
    return out;
}

}  // namespace ImageUtils
