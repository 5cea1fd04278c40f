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
    LayerPool pool(target.renderer());
    // A live resize: a new size each frame, as large as a full 1080p window.
    const size_t layer = size_t(1920) * 1080 * 4;
    std::set<SDL_Texture*> taken;
    for (int i = 0; i < 20; ++i) {
        pool.startFrame();
        ASSERT_TRUE(pool.take(1920 - i, 1080));
        EXPECT_LE(pool.bytes(), LayerPool::kMaxBytes + layer);
    }
    EXPECT_LE(pool.bytes(), LayerPool::kMaxBytes);
    // One frame that needs more than the limit still gets all of it.
    pool.startFrame();
    const int needed = int(LayerPool::kMaxBytes / layer) + 2;
    for (int i = 0; i < needed; ++i) {
        SDL_Texture* t = pool.take(1920, 1080);
        ASSERT_TRUE(t);
        EXPECT_TRUE(taken.insert(t).second) << "a layer in use was handed out again";
    }
    EXPECT_EQ(pool.count(), size_t(needed));
}

}  // namespace layer_pool_test
