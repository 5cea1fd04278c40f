/*
 * Tests ImageUtils' crop, stretch and JPEG encoding on images built in memory. `picture` fills an
 * Image's rgba buffer row by row, four bytes per pixel, from a paint function. `at` and `all` read
 * pixels back with the same layout, so coloured bands show which part of the source survived a
 * crop or stretch. Target sizes are given in pixels, and the image's scale turns them into points.
 * A log sink counts failure lines to see which function logs.
 */
#include "services/util/ImageUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/Log.h"
#include "platform/graphics/ImageCodec.h"

using platform::Size;
using platform::graphics::Image;
using platform::graphics::ImagePtr;

namespace {

// The defaulted == lets EXPECT_EQ compare pixels directly.
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// A picture of w x h pixels whose colour at (x, y) comes from `paint`.
template <typename Paint>
ImagePtr picture(int w, int h, double scale, Paint paint) {
    auto image = std::make_shared<Image>();
    image->width = w;
    image->height = h;
    image->scale = scale;
    // The byte count is computed in size_t before multiplying. Rows are appended top to bottom, so
    // pixel (x, y) starts at byte (y * w + x) * 4.
    image->rgba.reserve(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = paint(x, y);
            image->rgba.insert(image->rgba.end(), {c.r, c.g, c.b, c.a});
        }
    return image;
}

Rgba at(const ImagePtr& image, int x, int y) {
    // There is no bounds check here, so x and y must lie inside the image.
    const uint8_t* p = image->rgba.data() + (size_t(y) * image->width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Every pixel of the image.
bool all(const ImagePtr& image, Rgba colour) {
    // Stops at the first pixel that differs.
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            if (!(at(image, x, y) == colour)) return false;
    return true;
}

TEST(ImageUtils, CropOfAWideImageKeepsTheMiddleHalfOfItsWidth) {
    // 1000 x 500 at scale 1, to 52 x 52: factor 0.104, drawn 104 x 52 at (-26, 0).
    auto wide = picture(1000, 500, 1, [](int x, int) { return x < 250 ? kRed : x < 750 ? kGreen : kBlue; });
    // The green band covers source x 250 to 749. The 104-pixel-wide drawing is shifted 26 left,
    // and 26 / 0.104 = 250 while 78 / 0.104 = 750, so the visible 52 columns come only from green.
    ImagePtr out = ImageUtils::imageByScalingAndCroppingForPixelSize(wide, {52, 52});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width, 52);
    EXPECT_EQ(out->height, 52);
    EXPECT_EQ(out->scale, 1);
    EXPECT_TRUE(all(out, kGreen));
}

TEST(ImageUtils, CropOfATallImageAtScaleTwoKeepsTheMiddleHalfOfItsHeight) {
    // 300 x 600 points at scale 2 (600 x 1200 pixels) to 300 x 300 pixels: target 150 x 150
    // points, factor 0.5, drawn 150 x 300 at (0, -75).
    auto tall = picture(600, 1200, 2, [](int, int y) { return y < 300 ? kRed : y < 900 ? kGreen : kBlue; });
    // In points the drawing is shifted 75 up at factor 0.5, which skips 150 source points, or 300
    // pixels. The window therefore spans pixels 300 to 900, which is the green band.
    ImagePtr out = ImageUtils::imageByScalingAndCroppingForPixelSize(tall, {300, 300});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width, 300);
    EXPECT_EQ(out->height, 300);
    EXPECT_EQ(out->scale, 2);
    EXPECT_EQ(out->pointWidth(), 150);
    EXPECT_TRUE(all(out, kGreen));
}

TEST(ImageUtils, CropToTheImagesOwnPixelSizeLeavesItUnchanged) {
    auto image = picture(7, 5, 1, [](int x, int y) { return Rgba{uint8_t(x * 30), uint8_t(y * 40), 9, 255}; });
    // At factor 1 with no offset, resampling must return every byte unchanged.
    ImagePtr out = ImageUtils::imageByScalingAndCroppingForPixelSize(image, {7, 5});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->rgba, image->rgba);
}

TEST(ImageUtils, StretchDistortsToExactlyTheRequestedPixelSize) {
    auto image = picture(400, 300, 1, [](int x, int) { return x < 200 ? kRed : kBlue; });
    // Going from 400 x 300 to 612 x 612 scales x by 1.53 and y by 2.04. The red/blue edge at
    // source x 200 lands at 306, so columns 300 and 312 sit just either side of it.
    ImagePtr out = ImageUtils::scaleToSize(image, {612, 612});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width, 612);
    EXPECT_EQ(out->height, 612);
    EXPECT_EQ(out->scale, 1);
    // The left half stays red and the right half blue over the whole height.
    for (int y : {0, 300, 611}) {
        EXPECT_EQ(at(out, 10, y), kRed);
        EXPECT_EQ(at(out, 300, y), kRed);
        EXPECT_EQ(at(out, 312, y), kBlue);
        EXPECT_EQ(at(out, 611, y), kBlue);
    }
}

TEST(ImageUtils, ShrinkingAveragesInsteadOfPickingSinglePixels) {
    // Fine stripes of black and white become an even grey, not one of the two.
    auto stripes = picture(100, 100, 1, [](int x, int) {
        return x % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
    });
    // Each output pixel covers a 10 x 10 block with five black and five white columns. Averaging
    // gives about 127.5, whereas picking a single source pixel would give 0 or 255.
    ImagePtr out = ImageUtils::scaleToSize(stripes, {10, 10});
    ASSERT_TRUE(out);
    Rgba c = at(out, 5, 5);
    EXPECT_NEAR(c.r, 128, 2);
}

TEST(ImageUtils, OpaqueResultsLieOverBlackAndOthersKeepTheirAlpha) {
    auto halfClear = picture(4, 4, 1, [](int, int) { return Rgba{200, 100, 50, 128}; });
    // When opaque, red 200 at alpha 128 over black becomes 200 * 128 / 255, about 100, at alpha
    // 255. Otherwise a uniform image keeps its exact colour and alpha when enlarged.
    ImagePtr opaque = ImageUtils::scaleToSize(halfClear, {8, 8}, true);
    ImagePtr clear = ImageUtils::scaleToSize(halfClear, {8, 8}, false);
    ASSERT_TRUE(opaque && clear);
    Rgba o = at(opaque, 3, 3), c = at(clear, 3, 3);
    EXPECT_EQ(o.a, 255);
    EXPECT_NEAR(o.r, 100, 1);
    EXPECT_EQ(c, (Rgba{200, 100, 50, 128}));
}

TEST(ImageUtils, SizesBelowOnePixelGiveNoImageInsteadOfDividingByZero) {
    auto image = picture(4, 4, 1, [](int, int) { return kRed; });
    // The copy has scale 0, so turning its pixels into points would divide by zero.
    auto noScale = std::make_shared<Image>(*image);
    noScale->scale = 0;
    double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases cover zero, negative, NaN, below-one and huge sizes, a null image, a zero scale
    // and an image with no pixels. Both functions must return null for every case.
    struct Case {
        ImagePtr image;
        Size size;
    } cases[] = {
        {image, {0, 0}},     {image, {0, 52}},
        {image, {52, -1}},   {image, {-52, -52}},
        {image, {nan, 5}},   {image, {0.4, 0.4}},
        {image, {1e9, 1e9}}, {nullptr, {52, 52}},
        {noScale, {52, 52}}, {std::make_shared<Image>(), {52, 52}},
    };
    int scaleLines = 0;
    // The sink sees lines from every case. The final check expects exactly one scale failure line
    // per case.
    platform::Log::setSink([&](platform::LogLevel, const std::string& line) {
        if (line.find("could not scale image") != std::string::npos) ++scaleLines;
    });
    for (const auto& c : cases) {
        EXPECT_FALSE(ImageUtils::scaleToSize(c.image, c.size)) << c.size.width << " x " << c.size.height;
        EXPECT_FALSE(ImageUtils::imageByScalingAndCroppingForPixelSize(c.image, c.size))
            << c.size.width << " x " << c.size.height;
    }
    // The sink is cleared before the last check, so later logging cannot reach a lambda that
    // captures a local.
    platform::Log::setSink({});
    EXPECT_EQ(scaleLines, int(std::size(cases)));  // the crop logs, the stretch does not
}

TEST(ImageUtils, JpegDataDecodesBackToThePicture) {
    auto image = picture(16, 16, 1, [](int, int) { return Rgba{10, 200, 30, 255}; });
    // Quality 0.4 is lossy, so the decoded green is compared within 8 rather than exactly. A JPEG
    // begins with the bytes FF D8.
    auto jpeg = ImageUtils::jpegData(image, 0.4);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->substr(0, 2), "\xFF\xD8");
    ImagePtr back = platform::graphics::decodeImage(*jpeg);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 16);
    EXPECT_NEAR(at(back, 8, 8).g, 200, 8);
    EXPECT_FALSE(ImageUtils::jpegData(nullptr, 0.4));
}

}  // namespace
