// A picture clipped to rounded corners is sampled once per size and source, and the cache stays
// within its bytes however many sizes are asked for.
#include <gtest/gtest.h>

#include "platform/graphics/RoundedImageCache.h"
#include "tests/support/platform/PaintedImage.h"

namespace rounded_image_cache_test {

using namespace platform::graphics;

ImagePtr plain(int w, int h, uint8_t shade) {
    return testimage::solid(w, h, shade, shade, shade);
}

uint8_t alphaAt(const Image& image, int x, int y) {
    return image.rgba[(size_t(y) * image.width + x) * 4 + 3];
}

TEST(RoundedImageCache, SamplesOncePerSizeAndSourceWithRoundedCorners) {
    RoundedImageCache cache;
    ImagePtr source = plain(50, 50, 200);
    ImagePtr first = cache.get(source, 100, 100, 0, 0, 100, 100, 20);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 100);
    EXPECT_EQ(alphaAt(*first, 0, 0), 0) << "the corner is cut";
    EXPECT_EQ(alphaAt(*first, 50, 50), 255);
    EXPECT_EQ(alphaAt(*first, 50, 0), 255) << "an edge's middle is whole";
    EXPECT_EQ(cache.get(source, 100, 100, 0, 0, 100, 100, 20), first) << "kept";
    EXPECT_NE(cache.get(source, 120, 120, 0, 0, 120, 120, 20), first) << "another size";
    EXPECT_NE(cache.get(plain(50, 50, 10), 100, 100, 0, 0, 100, 100, 20), first) << "another source";
    EXPECT_EQ(cache.get(source, 0, 100, 0, 0, 100, 100, 20), nullptr);
    EXPECT_EQ(cache.get(nullptr, 100, 100, 0, 0, 100, 100, 20), nullptr);
}

TEST(RoundedImageCache, StaysWithinItsBytesThroughALiveResize) {
    const size_t limit = 128 * 1024;
    RoundedImageCache cache(limit);
    ImagePtr source = plain(16, 16, 90);
    // An avatar shown at a new size every frame, all of them recent.
    for (int i = 0; i < 60; ++i) {
        cache.startFrame();
        ASSERT_TRUE(cache.get(source, 40 + i, 40 + i, 0, 0, 40 + i, 40 + i, 10));
        EXPECT_LE(cache.bytes(), limit);
    }
    EXPECT_GT(cache.size(), 1u);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
}

}  // namespace rounded_image_cache_test
