// Layers are reused by size from frame to frame; sizes no longer drawn go, after a while or when
// the pool holds too much, but never one in use in the current frame.
#include <gtest/gtest.h>

#include <set>

#include "platform/graphics/LayerPool.h"
#include "platform/graphics/SdlContext.h"

namespace layer_pool_test {

using namespace platform::graphics;

TEST(LayerPool, ReusesLayersBySizeAndLetsGoOfSizesNoLongerDrawn) {
    ASSERT_TRUE(ensureSdlVideo());
    OffscreenTarget target(64, 64);
    LayerPool pool(target.renderer());
    pool.startFrame();
    SDL_Texture* a = pool.take(40, 30);
    SDL_Texture* b = pool.take(40, 30);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b) << "two layers of one size in one frame";
    EXPECT_EQ(pool.count(), 2u);
    EXPECT_EQ(pool.bytes(), 2u * 40 * 30 * 4);

    pool.startFrame();
    EXPECT_EQ(pool.take(40, 30), a) << "the next frame gets the same layers back";
    EXPECT_EQ(pool.take(40, 30), b);
    EXPECT_EQ(pool.count(), 2u);

    for (uint64_t i = 0; i < LayerPool::kKeepFrames; ++i) {
        pool.startFrame();
        pool.take(10, 10);
    }
    EXPECT_EQ(pool.count(), 3u) << "not yet";
    pool.startFrame();
    EXPECT_EQ(pool.count(), 1u) << "a size not drawn for kKeepFrames goes";
    pool.clear();
    EXPECT_EQ(pool.count(), 0u);
    EXPECT_EQ(pool.bytes(), 0u);
}

TEST(LayerPool, HoldsAtMostItsBytesButAlwaysWhatTheFrameUses) {
    ASSERT_TRUE(ensureSdlVideo());
    OffscreenTarget target(64, 64);
    const size_t layer = size_t(200) * 100 * 4, limit = 3 * layer;
    LayerPool pool(target.renderer(), limit);
    // A live resize: a new size each frame.
    for (int i = 0; i < 10; ++i) {
        pool.startFrame();
        ASSERT_TRUE(pool.take(200 - i, 100));
        EXPECT_LE(pool.bytes(), limit);
    }
    EXPECT_GE(pool.count(), 2u) << "sizes drawn lately stay while there is room";
    // One frame that needs more than the limit still gets all of it.
    pool.startFrame();
    std::set<SDL_Texture*> taken;
    for (int i = 0; i < 5; ++i) {
        SDL_Texture* t = pool.take(200, 100);
        ASSERT_TRUE(t);
        EXPECT_TRUE(taken.insert(t).second) << "a layer in use was handed out again";
    }
    EXPECT_EQ(pool.count(), 5u);
}

}  // namespace layer_pool_test
