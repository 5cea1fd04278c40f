#include "platform/graphics/TextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/graphics/ImageResample.h"
#include "platform/graphics/LineBreaker.h"
#include "platform/graphics/SdlHandles.h"

namespace platform::graphics {

namespace {

constexpr size_t kCacheLimit = 512;
// And at most this many bytes of pixels: texts drawn for a very large window are large.
constexpr size_t kCacheBytes = size_t(32) << 20;

uint32_t packColor(Color c) {
    auto ch = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return (ch(c.r) << 24) | (ch(c.g) << 16) | (ch(c.b) << 8) | ch(c.a);
}

// Decodes one code point at `i` and moves `i` past it; invalid bytes read as U+FFFD.
uint32_t nextCodePoint(const std::string& s, size_t& i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// Joiners, variation selectors and tag characters only steer how their neighbours look.
bool isInvisibleFormat(uint32_t cp) {
    return (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2060 && cp <= 0x2064) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           (cp >= 0xE0000 && cp <= 0xE007F) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

// The colour emoji font holds bitmaps of one size only; its runs are scaled to the line.
constexpr size_t kEmojiFace = 2;
constexpr int kEmojiBitmapPx = 109;

UniqueSurface renderWhite(TTF_Font* font, const std::string& text) {
    UniqueSurface s(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255}));
    return UniqueSurface(s ? SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0) : nullptr);
}

// `src` over `dst`, both straight alpha.
void blendOver(uint8_t* dst, const uint8_t* src) {
    const unsigned sa = src[3];
    if (sa == 0) return;
    const unsigned da = dst[3] * (255 - sa) / 255;
    const unsigned outA = sa + da;
    for (int k = 0; k < 3; ++k) dst[k] = uint8_t((src[k] * sa + dst[k] * da) / outA);
    dst[3] = uint8_t(outA);
}

}  // namespace

// A stretch of text drawn with one face of the chain.
struct TextRasterizer::Run {
    size_t face;
    std::string text;
};

// One line, already coloured, in straight-alpha RGBA.
struct TextRasterizer::LinePixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

TextRasterizer& TextRasterizer::shared() {
    static TextRasterizer* instance = new TextRasterizer();
    return *instance;
}

TextRasterizer::~TextRasterizer() {
    for (auto& [key, font] : m_fonts) TTF_CloseFont(font);
}

std::string TextRasterizer::defaultFontPath() {
    return Settings::string("font_path", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
}

std::vector<std::string> TextRasterizer::fontChain() {
    return {defaultFontPath(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"};
}

size_t TextRasterizer::chainLength() {
    if (m_chain.empty()) {
        m_chain = fontChain();
        m_faceFailed.assign(m_chain.size(), false);
    }
    return m_chain.size();
}

TTF_Font* TextRasterizer::fontFor(size_t face, int pixelSize, bool bold) {
    if (face == kEmojiFace) {
        pixelSize = kEmojiBitmapPx;
        bold = false;
    }
    auto key = std::make_tuple(face, pixelSize, bold);
    if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
    if (face >= chainLength() || m_faceFailed[face]) return nullptr;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::error(format("text: cannot start the font library: %s", TTF_GetError()));
        m_faceFailed.assign(m_chain.size(), true);
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFont(m_chain[face].c_str(), pixelSize);
    if (!font) {
        Log::error(format("text: cannot open font %s: %s", m_chain[face].c_str(), TTF_GetError()));
        m_faceFailed[face] = true;
        return nullptr;
    }
    if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    m_fonts[key] = font;
    return font;
}

size_t TextRasterizer::faceOf(uint32_t cp, int pixelSize, bool bold) {
    // Most text is in the first font; the others are opened only when it lacks a character.
    for (size_t face = 0, n = chainLength(); face < n; ++face) {
        TTF_Font* font = fontFor(face, pixelSize, bold);
        if (font && TTF_GlyphIsProvided32(font, cp)) return face;
    }
    return isInvisibleFormat(cp) ? kNoFace : 0;
}

std::vector<TextRasterizer::Run> TextRasterizer::runsOf(const std::string& utf8, int pixelSize, bool bold) {
    std::vector<Run> runs;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t before = i;
        uint32_t cp = nextCodePoint(utf8, i);
        size_t face = faceOf(cp, pixelSize, bold);
        if (face == kNoFace) continue;
        if (runs.empty() || runs.back().face != face) runs.push_back(Run{face, {}});
        if (cp == 0xFFFD)
            runs.back().text += "\xEF\xBF\xBD";  // also for a broken byte, which reads as this character
        else
            runs.back().text.append(utf8, before, i - before);
    }
    return runs;
}

int TextRasterizer::advanceOf(uint32_t cp, int pixelSize, bool bold) {
    size_t face = faceOf(cp, pixelSize, bold);
    if (face == kNoFace) return 0;
    TTF_Font* font = fontFor(face, pixelSize, bold);
    int advance = 0;
    if (!font || TTF_GlyphMetrics32(font, cp, nullptr, nullptr, nullptr, nullptr, &advance) != 0) return 0;
    if (face != kEmojiFace) return advance;
    TTF_Font* first = fontFor(0, pixelSize, bold);
    return first ? int(std::lround(double(advance) * TTF_FontLineSkip(first) / TTF_FontHeight(font))) : 0;
}

std::vector<uint32_t> TextRasterizer::missingGlyphs(const std::string& utf8) {
    std::lock_guard lock(m_mutex);
    std::vector<uint32_t> missing;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = nextCodePoint(utf8, i);
        if (isInvisibleFormat(cp)) continue;
        TTF_Font* font = fontFor(faceOf(cp, 17, false), 17, false);
        if (!font || !TTF_GlyphIsProvided32(font, cp)) missing.push_back(cp);
    }
    return missing;
}

std::vector<std::string> TextRasterizer::layoutLines(int pixelSize, bool bold, const std::string& utf8, int wrapWidthPx,
                                                     int maxLines) {
    // One line more than shows tells that the text goes on; nothing after it is looked at.
    const size_t enough = size_t(maxLines) + 1;
    const bool wraps = wrapWidthPx > 0;
    const int widthLimit = wraps ? std::min(wrapWidthPx, kMaxImageSidePx) : kMaxImageSidePx;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= utf8.size() && lines.size() < enough) {
        size_t end = utf8.find('\n', start);
        if (end == std::string::npos) end = utf8.size();
        std::string paragraph = utf8.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        start = end + 1;
        // Greedy filling by glyph advances: a line that overflows ends at its last break
        // opportunity; a word wider than the whole line is cut where it overflows. Without
        // wrapping a paragraph is one line, unless it is longer than any image can be.
        const std::vector<bool> breaks = wraps ? LineBreaker::breakOpportunities(paragraph) : std::vector<bool>();
        size_t lineStart = 0;                  // byte offset in `paragraph` of the line being filled
        int width = 0;                         // its width up to the character being placed
        size_t taken = 0;                      // characters the line used up, spaces left out included
        size_t lastBreak = std::string::npos;  // the last offset within it where a new line may start
        auto endLine = [&](size_t cut) {
            size_t last = cut;
            if (wraps)
                while (last > lineStart && paragraph[last - 1] == ' ') --last;
            lines.push_back(paragraph.substr(lineStart, last - lineStart));
            lineStart = cut;
            lastBreak = std::string::npos;
        };
        size_t i = 0;
        while (i < paragraph.size() && lines.size() < enough) {
            if (taken >= kMaxLineChars) {
                lines.push_back(paragraph.substr(lineStart, i - lineStart));
                lineStart = i;
                lastBreak = std::string::npos;
                width = 0;
                taken = 0;
            }
            const size_t before = i;
            const uint32_t cp = nextCodePoint(paragraph, i);
            const int advance = advanceOf(cp, pixelSize, bold);
            if (wraps && before > lineStart && breaks[before]) lastBreak = before;
            // Spaces and invisible characters hang past the end of a wrapped line. What moves to
            // the next line may not leave room for the character either (the end of a long
            // word): then it is a line of its own.
            while (width + advance > widthLimit && before > lineStart &&
                   (!wraps || (cp != ' ' && !isInvisibleFormat(cp)))) {
                endLine(wraps && lastBreak != std::string::npos ? lastBreak : before);
                width = 0;
                taken = 0;
                for (size_t k = lineStart; k < before; ++taken)
                    width += advanceOf(nextCodePoint(paragraph, k), pixelSize, bold);
            }
            ++taken;
            if (wraps && before == lineStart && cp == ' ' && !lines.empty()) {  // no leading space after a wrap
                lineStart = i;
                continue;
            }
            width += advance;
        }
        if (lines.size() < enough) lines.push_back(paragraph.substr(lineStart));
    }
    if (lines.size() > size_t(maxLines)) {
        lines.resize(maxLines);
        lines.back() += "…";
    }
    return lines;
}

TextRasterizer::LinePixels TextRasterizer::renderLine(const std::string& line, const TextStyle& style, int pixelSize) {
    LinePixels out;
    TTF_Font* first = fontFor(0, pixelSize, style.bold);
    if (!first || line.empty()) return out;
    const int lineSkip = TTF_FontLineSkip(first);
    const uint8_t tint[3] = {uint8_t(std::lround(std::clamp(style.color.r, 0.f, 1.f) * 255)),
                             uint8_t(std::lround(std::clamp(style.color.g, 0.f, 1.f) * 255)),
                             uint8_t(std::lround(std::clamp(style.color.b, 0.f, 1.f) * 255))};
    const float alpha = std::clamp(style.color.a, 0.f, 1.f);

    // Each run as RGBA at its place on the line: x, y and the pixels.
    struct Piece {
        int x, y;
        Image pixels;
        bool colour;
    };
    std::vector<Piece> pieces;
    int x = 0;
    for (const Run& run : runsOf(line, pixelSize, style.bold)) {
        TTF_Font* font = fontFor(run.face, pixelSize, style.bold);
        UniqueSurface owned = font ? renderWhite(font, run.text) : nullptr;
        SDL_Surface* s = owned.get();
        if (!s) continue;
        Image img;
        img.width = s->w;
        img.height = s->h;
        img.rgba.resize(size_t(s->w) * s->h * 4);
        SDL_LockSurface(s);
        for (int y = 0; y < s->h; ++y)
            std::memcpy(img.rgba.data() + size_t(y) * s->w * 4,
                        static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch, size_t(s->w) * 4);
        SDL_UnlockSurface(s);
        owned.reset();
        if (run.face == kEmojiFace) {
            const double factor = double(lineSkip) / std::max(1, img.height);
            const int w = std::max(1, int(std::lround(img.width * factor)));
            ImagePtr scaled = drawImageInto(img, w, lineSkip, 0, 0, w, lineSkip, 1.0, false);
            if (!scaled) continue;
            pieces.push_back(Piece{x, 0, *scaled, true});
            x += w;
        } else {
            // Runs of other fonts share the first font's baseline.
            pieces.push_back(Piece{x, TTF_FontAscent(first) - TTF_FontAscent(font), std::move(img), false});
            x += pieces.back().pixels.width;
        }
    }
    if (pieces.empty()) return out;
    if (pieces.size() == 1 && pieces[0].y == 0 && !pieces[0].colour) {
        // The common case of one font: only the tint is applied.
        Image& img = pieces[0].pixels;
        out.width = img.width;
        out.height = img.height;
        out.rgba = std::move(img.rgba);
        for (size_t p = 0; p < out.rgba.size(); p += 4) {
            out.rgba[p + 0] = tint[0];
            out.rgba[p + 1] = tint[1];
            out.rgba[p + 2] = tint[2];
            out.rgba[p + 3] = uint8_t(std::lround(out.rgba[p + 3] * alpha));
        }
        return out;
    }
    out.width = x;
    out.height = lineSkip;
    for (const Piece& piece : pieces) out.width = std::max(out.width, piece.x + piece.pixels.width);
    out.rgba.assign(size_t(out.width) * out.height * 4, 0);
    for (const Piece& piece : pieces) {
        const Image& img = piece.pixels;
        for (int y = 0; y < img.height; ++y) {
            const int ty = piece.y + y;
            if (ty < 0 || ty >= out.height) continue;
            for (int px = 0; px < img.width; ++px) {
                const uint8_t* src = img.rgba.data() + (size_t(y) * img.width + px) * 4;
                uint8_t pixel[4] = {piece.colour ? src[0] : tint[0], piece.colour ? src[1] : tint[1],
                                    piece.colour ? src[2] : tint[2], uint8_t(std::lround(src[3] * alpha))};
                blendOver(out.rgba.data() + (size_t(ty) * out.width + piece.x + px) * 4, pixel);
            }
        }
    }
    return out;
}

ImagePtr TextRasterizer::rasterise(const std::string& utf8, const TextStyle& style, int maxLines) {
    int pixelSize = std::max(1, int(std::lround(style.pointSize * style.scale)));
    TTF_Font* font = fontFor(0, pixelSize, style.bold);
    if (!font) return nullptr;
    std::vector<std::string> lines = layoutLines(pixelSize, style.bold, utf8, style.wrapWidthPx, maxLines);
    int lineSkip = TTF_FontLineSkip(font);
    std::vector<LinePixels> rendered;
    int width = 0;
    for (const auto& line : lines) {
        rendered.push_back(renderLine(line, style, pixelSize));
        width = std::max(width, rendered.back().width);
    }
    // A line's last glyph may reach a little past the width it was laid out in.
    width = std::min(width, kMaxImageSidePx);
    int height = lineSkip * int(lines.size());
    if (width <= 0 || height <= 0) return nullptr;
    auto image = std::make_shared<Image>();
    image->width = width;
    image->height = height;
    image->scale = style.scale;
    image->rgba.assign(size_t(width) * height * 4, 0);
    for (size_t li = 0; li < rendered.size(); ++li) {
        const LinePixels& line = rendered[li];
        int x0 = style.alignment == TextAlignment::Left     ? 0
                 : style.alignment == TextAlignment::Center ? (width - line.width) / 2
                                                            : width - line.width;
        int y0 = int(li) * lineSkip;
        const int from = std::max(0, -x0), to = std::min(line.width, width - x0);
        if (to <= from) continue;
        for (int y = 0; y < line.height && y0 + y < height; ++y)
            std::memcpy(image->rgba.data() + (size_t(y0 + y) * width + x0 + from) * 4,
                        line.rgba.data() + (size_t(y) * line.width + from) * 4, size_t(to - from) * 4);
    }
    return image;
}

ImagePtr TextRasterizer::render(const std::string& utf8, double pointSize, Color color, double scale, int wrapWidthPx) {
    TextStyle style;
    style.pointSize = pointSize;
    style.color = color;
    style.scale = scale;
    style.wrapWidthPx = wrapWidthPx;
    return render(utf8, style);
}

int TextRasterizer::lineLimit(int pixelSize, const TextStyle& style) {
    TTF_Font* font = fontFor(0, pixelSize, style.bold);
    if (!font) return 0;
    // The lines that can show: the label's, and never more than an image holds.
    int maxLines = std::max(1, kMaxImageSidePx / std::max(1, TTF_FontLineSkip(font)));
    if (style.maxLines > 0) maxLines = std::min(maxLines, style.maxLines);
    return maxLines;
}

std::string_view TextRasterizer::shownPart(const std::string& utf8, int maxLines) {
    // The text is cut to what those lines can use up before anything else looks at it, so a
    // huge text costs what it shows. Each line uses at most kMaxLineChars characters and its
    // line break, so the lines that show, and one more to tell that the text goes on, come
    // out the same from the cut text.
    const size_t keep = (size_t(maxLines) + 2) * (kMaxLineChars + 2);
    size_t cut = 0;
    for (size_t chars = 0; cut < utf8.size() && chars < keep; ++chars) nextCodePoint(utf8, cut);
    return std::string_view(utf8).substr(0, cut);
}

ImagePtr TextRasterizer::render(const std::string& utf8, const TextStyle& style) {
    if (utf8.empty() || !(style.pointSize > 0) || !(style.scale > 0)) return nullptr;
    int pixelSize = std::max(1, int(std::lround(style.pointSize * style.scale)));
    std::lock_guard lock(m_mutex);
    const int maxLines = lineLimit(pixelSize, style);
    if (maxLines <= 0) return nullptr;
    const std::string_view shown = shownPart(utf8, maxLines);
    const std::string cutText = shown.size() < utf8.size() ? std::string(shown) : std::string();
    const std::string& text = shown.size() < utf8.size() ? cutText : utf8;
    Key key{text, pixelSize, packColor(style.color), style.bold, int(style.alignment), style.wrapWidthPx, maxLines};
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        m_lru.splice(m_lru.begin(), m_lru, it->second);
        return it->second->second;
    }
    ImagePtr image = rasterise(text, style, maxLines);
    m_lru.emplace_front(key, image);
    m_cache[key] = m_lru.begin();
    size_t bytes = 0;
    for (const auto& [k, kept] : m_lru) bytes += kept ? kept->rgba.size() : 0;
    while (m_lru.size() > 1 && (m_lru.size() > kCacheLimit || bytes > kCacheBytes)) {
        bytes -= m_lru.back().second ? m_lru.back().second->rgba.size() : 0;
        m_cache.erase(m_lru.back().first);
        m_lru.pop_back();
    }
    return image;
}

std::vector<std::string> TextRasterizer::lines(const std::string& utf8, const TextStyle& style) {
    if (utf8.empty() || !(style.pointSize > 0) || !(style.scale > 0)) return {};
    int pixelSize = std::max(1, int(std::lround(style.pointSize * style.scale)));
    std::lock_guard lock(m_mutex);
    const int maxLines = lineLimit(pixelSize, style);
    if (maxLines <= 0) return {};
    return layoutLines(pixelSize, style.bold, std::string(shownPart(utf8, maxLines)), style.wrapWidthPx, maxLines);
}

Size TextRasterizer::measure(const std::string& utf8, const TextStyle& style) {
    ImagePtr image = render(utf8, style);
    if (!image) return Size{0, lineHeight(style.pointSize, style.bold)};
    return Size{image->pointWidth(), image->pointHeight()};
}

double TextRasterizer::lineHeight(double pointSize, bool bold) {
    std::lock_guard lock(m_mutex);
    int pixelSize = std::max(1, int(std::lround(pointSize * 4)));
    TTF_Font* font = fontFor(0, pixelSize, bold);
    return font ? TTF_FontLineSkip(font) / 4.0 : pointSize * 1.2;
}

void TextRasterizer::clearCache() {
    std::lock_guard lock(m_mutex);
    m_cache.clear();
    m_lru.clear();
}

size_t TextRasterizer::cachedCount() const {
    std::lock_guard lock(m_mutex);
    return m_lru.size();
}

}  // namespace platform::graphics
