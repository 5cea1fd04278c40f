// Pictures scaled once for the software renderer show what its scaled copies show, and never
// an older picture's pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/SdlContext.h"
#include "platform/graphics/SdlTextureCache.h"
#include "tests/support/platform/PaintedImage.h"

namespace sdl_texture_cache_test {

using namespace platform::graphics;

// A picture with soft edges and colour everywhere, so that any change of sampling shows.
ImagePtr pattern(int w, int h, int seed) {
    return testimage::paintedPtr(w, h, [&](int x, int y, uint8_t* p) {
        p[0] = uint8_t(x * 255 / w);
        p[1] = uint8_t((y * 7 + seed * 50) % 256);
        p[2] = uint8_t((x * y + seed) % 256);
        const double dx = x - w / 2.0, dy = y - h / 2.0;
        p[3] = uint8_t(std::clamp(255 - int(std::hypot(dx, dy) * 510 / w), 0, 255));
    });
}

size_t differingBytes(const Image& a, const Image& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i];
    return n + (a.rgba.size() != b.rgba.size() ? 1 : 0);
}

// The largest difference of one byte between two pictures.
int largestDifference(const Image& a, const Image& b) {
    if (a.rgba.size() != b.rgba.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) most = std::max(most, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return most;
}

// Draws `image` over a grey target twice: scaled (and tinted) by the renderer at each copy, and
// from the cache's picture of the shown size, the tint multiplied in when `baked`; upright or
// turned (sampled smoothly upright, at the nearest texel turned).
struct Pair {
    ImagePtr scaledEachTime, scaledOnce;
};
Pair drawBoth(const ImagePtr& image, SDL_FRect dst, double angle, SDL_RendererFlip flip, bool baked = false) {
    Pair out;
    for (int once = 0; once < 2; ++once) {
        OffscreenTarget target(160, 120);
        EXPECT_TRUE(target.valid());
        SDL_Renderer* r = target.renderer();
        SdlTextureCache cache(r);
        SDL_SetRenderDrawColor(r, 90, 120, 150, 255);
        SDL_RenderClear(r);
        SDL_Texture* texture = cache.textureFor(image);
        SDL_FRect at = dst;
        const SDL_FPoint centre{dst.w / 2, dst.h / 2};
        const bool turned = angle != 0 || flip != SDL_FLIP_NONE;
        if (once) {
            const int w = int(dst.w), h = int(dst.h);
            bool tinted = false;
            texture =
                cache.textureFor(image, w, h, turned, baked ? TextureTint{250, 200, 255} : TextureTint{}, &tinted);
            EXPECT_EQ(tinted, baked);
            at.w = float(w), at.h = float(h);
        }
        if (once && baked)
            SDL_SetTextureColorMod(texture, 255, 255, 255);
        else
            SDL_SetTextureColorMod(texture, 250, 200, 255);
        SDL_SetTextureAlphaMod(texture, 230);
        if (turned && !once) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        if (turned)
            SDL_RenderCopyExF(r, texture, nullptr, &at, angle, &centre, flip);
        else
            SDL_RenderCopyF(r, texture, nullptr, &at);
        (once ? out.scaledOnce : out.scaledEachTime) = target.readPixels();
    }
    return out;
}

TEST(SdlTextureCache, APictureScaledOnceShowsTheSamePixelsAsAScaledCopy) {
    ASSERT_TRUE(ensureSdlVideo());
    ImagePtr image = pattern(64, 48, 1);
    struct Case {
        const char* what;
        SDL_FRect dst;
        double angle;
        SDL_RendererFlip flip;
    };
    const Case cases[] = {
        {"smaller, between pixels", {10.3f, 20.7f, 35.6f, 26.9f}, 0, SDL_FLIP_NONE},
        {"larger", {5.5f, 4.25f, 100.8f, 75.2f}, 0, SDL_FLIP_NONE},
        {"half way out of the target", {-20.4f, 90.6f, 47.3f, 40.1f}, 0, SDL_FLIP_NONE},
        {"turned", {40.2f, 30.7f, 35.7f, 26.4f}, 37.5, SDL_FLIP_NONE},
        {"turned and mirrored", {60.9f, 50.1f, 23.8f, 31.3f}, -121.25, SDL_FLIP_VERTICAL},
        {"turned at its own size", {30.4f, 20.6f, 64.0f, 48.0f}, 71.5, SDL_FLIP_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pair p = drawBoth(image, c.dst, c.angle, c.flip);
        ASSERT_TRUE(p.scaledEachTime && p.scaledOnce);
        EXPECT_EQ(differingBytes(*p.scaledEachTime, *p.scaledOnce), 0u);
        // With the tint multiplied in once: the same pixels, up to the rounding of a tint taken
        // before turning rather than after.
        Pair tinted = drawBoth(image, c.dst, c.angle, c.flip, true);
        ASSERT_TRUE(tinted.scaledEachTime && tinted.scaledOnce);
        if (c.angle == 0)
            EXPECT_EQ(differingBytes(*tinted.scaledEachTime, *tinted.scaledOnce), 0u);
        else
            EXPECT_LE(largestDifference(*tinted.scaledEachTime, *tinted.scaledOnce), 3);
    }
    // At its own size too, a tinted picture is a copy of its own.
    OffscreenTarget target(64, 64);
    SdlTextureCache cache(target.renderer());
    bool tinted = false;
    SDL_Texture* own = cache.textureFor(image, image->width, image->height, false, TextureTint{128, 128, 128}, &tinted);
    EXPECT_TRUE(tinted);
    EXPECT_NE(own, cache.textureFor(image));
}

TEST(SdlTextureCache, ScaledPicturesFollowTheirImageAndStayFew) {
    ASSERT_TRUE(ensureSdlVideo());
    OffscreenTarget target(64, 64);
    ASSERT_TRUE(target.valid());
    SdlTextureCache cache(target.renderer());
    ImagePtr image = pattern(32, 32, 1);
    EXPECT_EQ(cache.textureFor(image, 32, 32), cache.textureFor(image)) << "its own size needs no copy";
    SDL_Texture* small = cache.textureFor(image, 20, 20);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small, cache.textureFor(image));
    EXPECT_EQ(cache.textureFor(image, 20, 20), small);
    EXPECT_NE(cache.textureFor(image, 20, 20, true), small) << "a turned copy's picture has its own layout";

    // Images that replace one another (often at the same address) show their own pixels, as a
    // cache that never saw the others shows them.
    auto show = [&](SdlTextureCache& from, const ImagePtr& shownImage) {
        SDL_Renderer* r = target.renderer();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
        SDL_RenderClear(r);
        SDL_Texture* t = from.textureFor(shownImage, 20, 20);
        EXPECT_NE(t, nullptr);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        const SDL_Rect at{0, 0, 20, 20};
        SDL_RenderCopy(r, t, nullptr, &at);
        return target.readPixels();
    };
    for (int seed = 2; seed < 6; ++seed) {
        SCOPED_TRACE(seed);
        image = pattern(32, 32, seed);
        ImagePtr shown = show(cache, image);
        SdlTextureCache fresh(target.renderer());
        EXPECT_EQ(differingBytes(*shown, *show(fresh, image)), 0u);
    }
    image.reset();
    cache.purgeUnused();
    EXPECT_EQ(cache.scaledCount(), 0u) << "the pictures of a gone image go with it";

    // A picture shown at ever new sizes (a zoom) keeps only the latest ones.
    image = pattern(40, 40, 1);
    for (int i = 0; i < 2000; ++i) cache.textureFor(image, 1 + i % 600, 1 + i / 600);
    EXPECT_LE(cache.scaledCount(), 512u);
}

}  // namespace sdl_texture_cache_test
