#pragma once
// Turns text into images with the CJK-capable system font (SDL2_ttf). Results are cached by
// their parameters, so a label that does not change is rasterised once. Thread-safe.
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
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

    // The text as an image of `scale` pixels per point (its Image::scale is set so that
    // pointWidth()/pointHeight() give its size in points). Line breaks are kept; with
    // `wrapWidthPx` > 0 lines wrap at spaces and between CJK characters. nullptr for an
    // empty text or when the font cannot be opened.
    ImagePtr render(const std::string& utf8, double pointSize, Color color, double scale = 1.0, int wrapWidthPx = 0);
    ImagePtr render(const std::string& utf8, const TextStyle& style);

    // Size in points the text takes with `style` (an empty text is one line high, zero wide).
    Size measure(const std::string& utf8, const TextStyle& style);
    // Height in points of one line.
    double lineHeight(double pointSize, bool bold = false);

    // The font file in use; tests and the app may point it elsewhere before first use.
    static std::string defaultFontPath();
    void clearCache();
    size_t cachedCount() const;

    ~TextRasterizer();

private:
    TextRasterizer() = default;
    TTF_Font* fontFor(int pixelSize, bool bold);
    std::vector<std::string> layoutLines(TTF_Font* font, const std::string& utf8, int wrapWidthPx, int maxLines);
    ImagePtr rasterise(const std::string& utf8, const TextStyle& style);

    using Key = std::tuple<std::string, int, uint32_t, bool, int, int, int>;
    mutable std::mutex m_mutex;
    std::map<std::pair<int, bool>, TTF_Font*> m_fonts;
    std::list<std::pair<Key, ImagePtr>> m_lru;  // most recent first
    std::map<Key, std::list<std::pair<Key, ImagePtr>>::iterator> m_cache;
    bool m_fontFailed = false;
};

}  // namespace platform::graphics
