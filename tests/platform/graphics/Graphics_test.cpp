/*
 * Tests of the graphics layer. They cover PNG and JPEG encoding and decoding with its size and
 * format limits, and the shared TextRasterizer's rendering, caching, wrapping, font fallback and
 * bounds on huge texts. They also cover the SDL texture cache on an offscreen target. Images are
 * RGBA byte vectors of four bytes per pixel, with a width, height and scale. The helpers paint a
 * gradient and count inked pixels, which tells drawn text apart from empty output.
 */
#include <gtest/gtest.h>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/SdlContext.h"
#include "platform/graphics/SdlTextureCache.h"
#include "platform/graphics/TextRasterizer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/platform/PaintedImage.h"

using namespace platform::graphics;

namespace {

// Red grows with x and green with y, from 0 to 255. max(1, w - 1) avoids division by zero for a
// one-pixel side. For w = 40, x = 39 gives 39 * 255 / 39 = 255.
Image gradient(int w, int h) {
    return testimage::painted(w, h, [&](int x, int y, uint8_t* p) {
        p[0] = uint8_t(x * 255 / std::max(1, w - 1));
        p[1] = uint8_t(y * 255 / std::max(1, h - 1));
        p[2] = 128;
        p[3] = 255;
    });
}

int inkedPixels(const Image& image) {
    int n = 0;
    // Starting at index 3 and stepping by 4 visits only the alpha byte of each pixel. A pixel
    // counts as inked when its alpha is above 128.
    for (size_t i = 3; i < image.rgba.size(); i += 4) n += image.rgba[i] > 128;
    return n;
}

}  // namespace

TEST(ImageCodec, PngRoundTripsExactlyAndJpegApproximately) {
    Image source = gradient(40, 30);
    std::string png;
    ASSERT_TRUE(encodePng(source, png));
    ImagePtr back = decodeImage(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 40);
    EXPECT_EQ(back->height, 30);
    // PNG is lossless, so every byte must match the source.
    EXPECT_EQ(back->rgba, source.rgba);

    std::string jpeg;
    ASSERT_TRUE(encodeJpeg(source, 90, jpeg));
    ImagePtr fromJpeg = decodeImage(jpeg);
    ASSERT_TRUE(fromJpeg);
    ASSERT_EQ(fromJpeg->rgba.size(), source.rgba.size());
    // JPEG is lossy, so each sample only needs to be within 24 of the source. A step of 97 leaves
    // remainder 1 mod 4, so the samples cycle through all four channels.
    for (size_t i = 0; i < source.rgba.size(); i += 97) EXPECT_NEAR(fromJpeg->rgba[i], source.rgba[i], 24) << i;

    auto path = testenv::tempDir() / "out" / "g.png";
    ASSERT_TRUE(savePng(source, path));
    ImagePtr loaded = loadImageFile(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->rgba, source.rgba);
}

TEST(ImageCodec, RejectsGarbageEmptyAndOversizedImages) {
    EXPECT_EQ(decodeImage(""), nullptr);
    EXPECT_EQ(decodeImage("not an image at all"), nullptr);
    EXPECT_EQ(loadImageFile(testenv::tempDir() / "missing.png"), nullptr);
    std::string png;
    ASSERT_TRUE(encodePng(gradient(64, 64), png));
    // The second argument is a pixel limit. 64 x 64 is 4096 pixels, so the image is refused at
    // 4095 and accepted at 4096.
    EXPECT_EQ(decodeImage(png, 64 * 64 - 1), nullptr);
    EXPECT_NE(decodeImage(png, 64 * 64), nullptr);
    std::string jpeg;
    ASSERT_TRUE(encodeJpeg(gradient(64, 64), 80, jpeg));
    // The limit applies to JPEG too: 4096 pixels exceed 100.
    EXPECT_EQ(decodeImage(jpeg, 100), nullptr);
    // A header that claims a huge size is refused before decoding.
    std::string huge = png;
    // Byte 16 is the high byte of the IHDR width, after the 8-byte signature, the 4-byte chunk
    // length and the 4-byte chunk type. Setting it to 0x7f makes the width claim above two billion
    // pixels.
    huge[16] = 0x7f;
    EXPECT_EQ(decodeImage(huge), nullptr);
    // A truncated file is an error, not a crash.
    EXPECT_EQ(decodeImage(std::string_view(png).substr(0, png.size() / 2)), nullptr);
    // A default Image has no pixels, and encodePng refuses it.
    Image broken;
    std::string out;
    EXPECT_FALSE(encodePng(broken, out));
}

// A 24-bit BMP of `width` x `height`; `withPixels` false leaves only the 54-byte header.
std::string bmp(int32_t width, int32_t height, bool withPixels) {
    // le appends v in little-endian order, low byte first, for the number of bytes asked.
    auto le = [](std::string& out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
    };
    // BMP rows are padded to a multiple of four bytes. Adding 3 and clearing the two low bits
    // rounds up, so width 2 gives 6 bytes, rounded to 8.
    const uint32_t row = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t pixels = row * uint32_t(height);
    std::string out = "BM";
    // The file header holds the total size, a reserved zero, and the offset 54 at which the pixels
    // start.
    le(out, 54 + pixels, 4);
    le(out, 0, 4);
    le(out, 54, 4);
    // The 40-byte info header follows: width, height, one plane, 24 bits per pixel, no compression
    // and the pixel data size, then resolution and palette fields.
    le(out, 40, 4);
    le(out, uint32_t(width), 4);
    le(out, uint32_t(height), 4);
    le(out, 1, 2);
    le(out, 24, 2);
    le(out, 0, 4);
    le(out, pixels, 4);
    le(out, 2835, 4);
    le(out, 2835, 4);
    le(out, 0, 4);
    le(out, 0, 4);
    // For 20000 x 20000, the pixels would take 60000 * 20000 = 1.2 billion bytes. Leaving them out
    // makes the header's claim unbacked.
    if (withPixels) out += std::string(pixels, '\x7f');
    return out;
}

// The library knows many formats; some allocate whatever their header claims before any check
// could run. Only PNG and JPEG are ever decoded.
TEST(ImageCodec, DecodesOnlyPngAndJpeg) {
    // The length is given explicitly because the literal contains zero bytes.
    const std::string gif1x1(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00"
        "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
        43);
    std::string gifHuge = gif1x1.substr(0, 26);
    // Bytes 6 to 9 are the GIF screen width and height, 16 bits each in little-endian order. All
    // 0xff makes a claim of 65535 x 65535.
    gifHuge[6] = gifHuge[7] = gifHuge[8] = gifHuge[9] = '\xff';
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a small BMP", bmp(2, 2, true)},
        {"a BMP header claiming 20000 x 20000", bmp(20000, 20000, false)},
        {"a 1 x 1 GIF", gif1x1},
        {"a GIF header claiming 65535 x 65535", gifHuge},
        {"a PNG signature without IHDR", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20, '\0')},
    };
    // Even the small, valid BMP and GIF must yield nullptr, because only PNG and JPEG are decoded.
    for (const auto& c : cases) EXPECT_EQ(decodeImage(c.bytes), nullptr) << c.what;
}

TEST(TextRasterizer, RendersCjkCachesAndWraps) {
    auto& text = TextRasterizer::shared();
    // An empty string renders to no image.
    EXPECT_EQ(text.render("", 17, Color::black()), nullptr);
    ImagePtr a = text.render("贪吃蛇 Snake", 20, Color::white(), 2.0);
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->scale, 2.0);
    EXPECT_GT(inkedPixels(*a), 100);  // CJK glyphs are present, not empty boxes of nothing
    // Repeating the same text, size, colour and scale returns the very same pointer. Changing only
    // the colour gives a new image, b, so colour is part of what the cache tells apart.
    EXPECT_EQ(text.render("贪吃蛇 Snake", 20, Color::white(), 2.0), a) << "cached";
    ImagePtr b = text.render("贪吃蛇 Snake", 20, Color::rgb(255, 0, 0), 2.0);
    ASSERT_TRUE(b);
    EXPECT_NE(b, a);
    // This reads the red byte of the leftmost pixel on the middle row. The | 0 only promotes the
    // byte to int for the comparison.
    EXPECT_EQ(b->rgba[size_t(b->width) * 4 * (b->height / 2) + 0] | 0, 255) << "tinted red";

    ImagePtr line = text.render("这是一段很长的中文文字需要换行显示在窄的标签里", 16, Color::black());
    // The sixth argument is a wrap width in pixels. The long line must fit within 100 pixels, so
    // it spreads over at least three lines.
    ImagePtr wrapped = text.render("这是一段很长的中文文字需要换行显示在窄的标签里", 16, Color::black(), 1.0, 100);
    ASSERT_TRUE(line && wrapped);
    EXPECT_LE(wrapped->width, 100);
    EXPECT_GE(wrapped->height, 3 * line->height);
    // An explicit newline starts a new line even without a wrap width.
    ImagePtr twoLines = text.render("第一行\n第二行", 16, Color::black());
    ASSERT_TRUE(twoLines);
    EXPECT_GE(twoLines->height, 2 * line->height);
    ImagePtr words = text.render("the quick brown fox jumps", 16, Color::black(), 1.0, 90);
    ASSERT_TRUE(words);
    EXPECT_LE(words->width, 90);
    // Broken UTF-8 renders without reading past the end.
    EXPECT_NE(text.render(std::string("ok\xe4\xb8", 4), 16, Color::black()), nullptr);
}

// The kept texts are bounded by their pixels as well as their number: texts drawn for a very
// large window do not pile up; the latest stays.
TEST(TextRasterizer, KeepsAtMostSoManyPixelsOfTexts) {
    auto& text = TextRasterizer::shared();
    // Clearing the cache first makes the count depend only on the 48 renders below.
    text.clearCache();
    ImagePtr last;
    size_t bytes = 0;
    // At point size 60 and scale 4 each text is large. Together they must pass 48 << 20 bytes,
    // which is 48 MiB, for the pixel bound to matter.
    for (int i = 0; i < 48; ++i) {
        last = text.render("长度长度 " + std::to_string(i), 60, Color::white(), 4.0);
        ASSERT_TRUE(last);
        bytes += last->rgba.size();
    }
    ASSERT_GT(bytes, size_t(48) << 20) << "the texts are large enough to reach the bound";
    // Keeping fewer than 48 texts shows eviction by pixels, yet the latest render is still
    // returned from the cache.
    EXPECT_LT(text.cachedCount(), 48u);
    EXPECT_GE(text.cachedCount(), 1u);
    EXPECT_EQ(text.render("长度长度 47", 60, Color::white(), 4.0), last) << "the latest is kept";
    text.clearCache();
}

// Characters the first font lacks come from the next fonts of the chain: Latin symbols drawn in
// the label's colour, emoji in their own colours scaled to the line.
TEST(TextRasterizer, FallsBackPerCharacterToTheFontsThatHaveIt) {
    auto& text = TextRasterizer::shared();
    const std::string mixed = "蛇\u2605\u2661\U0001F40D\u2764\uFE0F";
    // missingGlyphs lists the code points that no font in the chain has. U+10FFFD is a private-use
    // code point, so it is the only one reported.
    EXPECT_TRUE(text.missingGlyphs(mixed).empty());
    EXPECT_EQ(text.missingGlyphs("a\U0010FFFD"), std::vector<uint32_t>{0x10FFFD});

    ImagePtr plain = text.render("蛇", 20, Color::rgb(0, 0, 255), 2.0);
    ImagePtr image = text.render(mixed, 20, Color::rgb(0, 0, 255), 2.0);
    ASSERT_TRUE(plain && image);
    EXPECT_EQ(image->height, plain->height) << "emoji are scaled to the line";
    // The mixed text is six code points: five visible characters and a variation selector. Its
    // width must therefore fall between 4 and 8 times one glyph.
    EXPECT_GT(image->width, 4 * plain->width);
    EXPECT_LT(image->width, 8 * plain->width);
    int tinted = 0, coloured = 0;
    for (size_t i = 0; i < image->rgba.size(); i += 4) {
        // Pixels with alpha below 200 are edges or background and are skipped. Pure blue pixels
        // count as tinted, and all the others as coloured.
        if (image->rgba[i + 3] < 200) continue;
        const bool blue = image->rgba[i] == 0 && image->rgba[i + 1] == 0 && image->rgba[i + 2] == 255;
        (blue ? tinted : coloured)++;
    }
    EXPECT_GT(tinted, 2 * inkedPixels(*plain)) << "the star and heart are drawn in the label's colour";
    EXPECT_GT(coloured, 200) << "the emoji keep their own colours";
    EXPECT_EQ(text.render(mixed, 20, Color::rgb(0, 0, 255), 2.0), image) << "cached";

    ImagePtr wrapped =
        text.render("\U0001F40D\U0001F40D\U0001F40D\U0001F40D\U0001F40D\U0001F40D", 16, Color::black(), 1.0, 60);
    ASSERT_TRUE(wrapped);
    EXPECT_LE(wrapped->width, 60);
    EXPECT_GE(wrapped->height, 2 * text.render("蛇", 16, Color::black())->height);
}

// A label's work follows what it shows: a huge text draws exactly as a prefix of it that is
// still longer than what shows, and a line or a text far beyond any screen is cut.
TEST(TextRasterizer, AHugeTextDrawsAsItsPrefix) {
    auto& text = TextRasterizer::shared();
    std::string huge;
    const std::string sentence = "邮件标题 a title with words, 以及中文 and more words ";
    while (huge.size() < (1u << 20)) huge += sentence;
    const std::string prefix = huge.substr(0, sentence.size() * 40);
    std::string lines;  // many short lines
    while (lines.size() < (1u << 20)) lines += "一行 line\n";
    // Each "一行 line\n" is 12 bytes in UTF-8: two 3-byte characters, a space, four letters and a
    // newline. So 12 * 60 bytes is exactly 60 whole lines.
    const std::string linesPrefix = lines.substr(0, 12 * 60);
    struct Case {
        const char* what;
        const std::string& huge;
        const std::string& prefix;
        int wrapWidthPx;
        int maxLines;
    };
    const Case cases[] = {
        {"one line, wrapped (a list's title)", huge, prefix, 600, 1},
        {"two lines, wrapped", huge, prefix, 300, 2},
        {"five lines, wrapped", huge, prefix, 1200, 5},
        {"three lines without wrapping", lines, linesPrefix, 0, 3},
        {"thirty lines, wrapped", lines, linesPrefix, 400, 30},
    };
    // Without wrapping (a one-line label's own size) or without a line limit, what shows is
    // still bounded.
    TextStyle style;
    style.pointSize = 20;
    style.scale = 2.0;
    style.maxLines = 1;
    // 100000 W characters on a single line would be far wider than any screen, so both sides must
    // stay within kMaxImageSidePx.
    ImagePtr wide = text.render(std::string(100000, 'W'), style);
    ASSERT_TRUE(wide);
    ASSERT_LE(wide->width, TextRasterizer::kMaxImageSidePx);
    EXPECT_LE(wide->height, TextRasterizer::kMaxImageSidePx);
    style.wrapWidthPx = 600;
    style.maxLines = 0;
    // With a wrap width and no line limit, a megabyte of text would make a very tall image. It is
    // cut at kMaxImageSidePx yet still fills more than half of that height.
    ImagePtr tall = text.render(huge, style);
    ASSERT_TRUE(tall);
    EXPECT_LE(tall->height, TextRasterizer::kMaxImageSidePx);
    EXPECT_GT(tall->height, TextRasterizer::kMaxImageSidePx / 2);

    // Each case overrides the wrap width and line limit carried over in style. Equal sizes and
    // equal bytes show that the text beyond the prefix changes nothing.
    for (const Case& c : cases) {
        TextStyle shown = style;
        shown.wrapWidthPx = c.wrapWidthPx;
        shown.maxLines = c.maxLines;
        ImagePtr all = text.render(c.huge, shown);
        ImagePtr part = text.render(c.prefix, shown);
        ASSERT_TRUE(all && part) << c.what;
        EXPECT_EQ(all->width, part->width) << c.what;
        EXPECT_EQ(all->height, part->height) << c.what;
        EXPECT_TRUE(all->rgba == part->rgba) << c.what;
    }
}

TEST(SdlGraphics, TexturesAreUploadedOnceAndDroppedWithTheirImages) {
    ASSERT_TRUE(ensureSdlVideo());
    OffscreenTarget target(64, 32);
    ASSERT_TRUE(target.valid());
    SdlTextureCache cache(target.renderer());
    ImagePtr image = std::make_shared<Image>(gradient(8, 8));
    SDL_Texture* t = cache.textureFor(image);
    ASSERT_NE(t, nullptr);
    // Asking again for the same image returns the same texture, so the upload happens only once.
    EXPECT_EQ(cache.textureFor(image), t);
    EXPECT_EQ(cache.textureFor(nullptr), nullptr);
    // A null image and an empty one give no texture and add no entry, so the size stays at 1.
    EXPECT_EQ(cache.textureFor(std::make_shared<Image>()), nullptr);
    EXPECT_EQ(cache.size(), 1u);
    image.reset();
    // Once the only ImagePtr to the image is reset, purgeUnused drops its texture.
    cache.purgeUnused();
    EXPECT_EQ(cache.size(), 0u);

    // readPixels returns the target's whole 64 x 32 contents as an Image. savePng writes it, and
    // loadImageFile reads it back.
    ImagePtr pixels = target.readPixels();
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width, 64);
    EXPECT_EQ(pixels->height, 32);
    EXPECT_TRUE(target.savePng(testenv::tempDir() / "shot.png"));
    EXPECT_NE(loadImageFile(testenv::tempDir() / "shot.png"), nullptr);
}
