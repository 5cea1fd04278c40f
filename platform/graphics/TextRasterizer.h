#pragma once
// Turns text into images with the CJK-capable system font (SDL2_ttf), falling back per
// character to further fonts (Latin symbols, colour emoji) for what it lacks. Results are
// cached by their parameters, so a label that does not change is rasterised once. Thread-safe.
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

typedef struct _TTF_Font TTF_Font;

namespace platform::graphics {

enum class TextAlignment { Left, Center, Right };

struct TextStyle {
    double pointSize = 17;
    Color color = Color::black();
    bool bold = false;
    TextAlignment alignment = TextAlignment::Left;
    double scale = 1.0;   // pixels per point of the target
    int wrapWidthPx = 0;  // 0: break only at line breaks
    int maxLines = 0;     // 0: no limit
};

class TextRasterizer {
public:
    static TextRasterizer& shared();

    // What a text can show, whatever its length: no image side is longer (more than a
    // screen), and no line holds more characters; the rest of a longer line continues on the
    // next one, and lines past the image's height are cut with "…".
    static constexpr int kMaxImageSidePx = 4096;
    static constexpr size_t kMaxLineChars = 2048;

    // The text as an image of `scale` pixels per point (its Image::scale is set so that
    // pointWidth()/pointHeight() give its size in points). Line breaks are kept; with
    // `wrapWidthPx` > 0 lines wrap where the Unicode line breaking rules allow (see
    // LineBreaker): between words and CJK characters, never before closing or after opening
    // punctuation; a word wider than the line is cut. nullptr for an
    // empty text or when the font cannot be opened. Only the part of the text that can show
    // is looked at (see kMaxImageSidePx), so the cost follows the lines, not the text.
    ImagePtr render(const std::string& utf8, double pointSize, Color color, double scale = 1.0, int wrapWidthPx = 0);
    ImagePtr render(const std::string& utf8, const TextStyle& style);

    // The lines render() draws the text in with `style`, the last ending in "…" when more
    // would follow; none for an empty text or when the font cannot be opened.
    std::vector<std::string> lines(const std::string& utf8, const TextStyle& style);

    // Size in points the text takes with `style` (an empty text is one line high, zero wide).
    Size measure(const std::string& utf8, const TextStyle& style);
    // Height in points of one line.
    double lineHeight(double pointSize, bool bold = false);

    // The font file in use; tests and the app may point it elsewhere before first use.
    static std::string defaultFontPath();
    // The fonts tried in order for each character: defaultFontPath() first.
    static std::vector<std::string> fontChain();
    // The characters of the text that no font of the chain has (they would draw a box).
    // Invisible format characters (joiners, variation selectors) are left out of drawing
    // and never count as missing.
    std::vector<uint32_t> missingGlyphs(const std::string& utf8);
    void clearCache();
    size_t cachedCount() const;

    ~TextRasterizer();

private:
    TextRasterizer() = default;
    struct Run;
    struct LinePixels;
    // The font of the chain at `face` for text of `pixelSize`; a bitmap font is opened at its
    // one size. nullptr when it cannot be opened.
    TTF_Font* fontFor(size_t face, int pixelSize, bool bold);
    // Reads fontChain() on first use.
    size_t chainLength();
    // The first face of the chain that has the character; kNoFace for an invisible format
    // character no font has; 0 (the box of the first font) for any other.
    size_t faceOf(uint32_t cp, int pixelSize, bool bold);
    // How many lines of text of `pixelSize` can show with `style`; 0 when the font cannot be opened.
    int lineLimit(int pixelSize, const TextStyle& style);
    // The start of the text that those lines can show at most.
    static std::string_view shownPart(const std::string& utf8, int maxLines);
    std::vector<Run> runsOf(const std::string& utf8, int pixelSize, bool bold);
    int advanceOf(uint32_t cp, int pixelSize, bool bold);
    LinePixels renderLine(const std::string& line, const TextStyle& style, int pixelSize);
    // The lines of the text, at most `maxLines` (> 0), the last ending in "…" when more follow.
    std::vector<std::string> layoutLines(int pixelSize, bool bold, const std::string& utf8, int wrapWidthPx,
                                         int maxLines);
    ImagePtr rasterise(const std::string& utf8, const TextStyle& style, int maxLines);

    static constexpr size_t kNoFace = size_t(-1);
    using Key = std::tuple<std::string, int, uint32_t, bool, int, int, int>;
    mutable std::mutex m_mutex;
    std::map<std::tuple<size_t, int, bool>, TTF_Font*> m_fonts;
    std::vector<std::string> m_chain;
    std::vector<bool> m_faceFailed;
    std::list<std::pair<Key, ImagePtr>> m_lru;  // most recent first
    std::map<Key, std::list<std::pair<Key, ImagePtr>>::iterator> m_cache;
};

}  // namespace platform::graphics
