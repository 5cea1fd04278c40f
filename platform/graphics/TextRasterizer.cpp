#include "platform/graphics/TextRasterizer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

namespace platform::graphics {

namespace {

constexpr size_t kCacheLimit = 512;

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

bool isWide(uint32_t cp) {
    return cp >= 0x2E80;
}

// Closing punctuation never starts a line.
bool canBreakBefore(uint32_t cp) {
    static const uint32_t kNoStart[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01, 0xFF1F, 0xFF1A, 0xFF1B, 0xFF09,
                                        0x300D, 0x300F, 0x3011, 0x300B, 0x3009, 0x201D, 0x2019, 0x2026};
    return isWide(cp) && std::find(std::begin(kNoStart), std::end(kNoStart), cp) == std::end(kNoStart);
}

}  // namespace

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

TTF_Font* TextRasterizer::fontFor(int pixelSize, bool bold) {
    auto key = std::make_pair(pixelSize, bold);
    if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
    if (m_fontFailed) return nullptr;
    if (!TTF_WasInit() && TTF_Init() != 0) {
        Log::error(format("text: cannot start the font library: %s", TTF_GetError()));
        m_fontFailed = true;
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFont(defaultFontPath().c_str(), pixelSize);
    if (!font) {
        Log::error(format("text: cannot open font %s: %s", defaultFontPath().c_str(), TTF_GetError()));
        m_fontFailed = true;
        return nullptr;
    }
    if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    m_fonts[key] = font;
    return font;
}

std::vector<std::string> TextRasterizer::layoutLines(TTF_Font* font, const std::string& utf8, int wrapWidthPx,
                                                     int maxLines) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        if (end == std::string::npos) end = utf8.size();
        std::string paragraph = utf8.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        if (wrapWidthPx <= 0) {
            lines.push_back(paragraph);
        } else {
            // Greedy wrapping by glyph advances: break at the last space or CJK boundary.
            std::string current;
            int width = 0;
            size_t lastBreak = std::string::npos;  // byte offset in `current` where a new line may start
            size_t i = 0;
            while (i < paragraph.size()) {
                size_t before = i;
                uint32_t cp = nextCodePoint(paragraph, i);
                int advance = 0;
                if (TTF_GlyphMetrics32(font, cp, nullptr, nullptr, nullptr, nullptr, &advance) != 0) advance = 0;
                std::string glyph = paragraph.substr(before, i - before);
                if (width + advance > wrapWidthPx && !current.empty() && cp != ' ') {
                    size_t cut = canBreakBefore(cp)               ? current.size()
                                 : lastBreak != std::string::npos ? lastBreak
                                                                  : current.size();
                    std::string rest = current.substr(cut);
                    current.resize(cut);
                    while (!current.empty() && current.back() == ' ') current.pop_back();
                    lines.push_back(current);
                    current = rest;
                    int w = 0;
                    if (!current.empty()) TTF_SizeUTF8(font, current.c_str(), &w, nullptr);
                    width = w;
                    lastBreak = std::string::npos;
                }
                if (current.empty() && cp == ' ' && !lines.empty()) continue;  // no leading space after a wrap
                if (canBreakBefore(cp) && !current.empty()) lastBreak = current.size();
                current += glyph;
                width += advance;
                if (cp == ' ' || isWide(cp)) lastBreak = current.size();
            }
            lines.push_back(current);
        }
        start = end + 1;
    }
    if (maxLines > 0 && int(lines.size()) > maxLines) {
        lines.resize(maxLines);
        lines.back() += "…";
    }
    return lines;
}

ImagePtr TextRasterizer::rasterise(const std::string& utf8, const TextStyle& style) {
    int pixelSize = std::max(1, int(std::lround(style.pointSize * style.scale)));
    TTF_Font* font = fontFor(pixelSize, style.bold);
    if (!font) return nullptr;
    std::vector<std::string> lines = layoutLines(font, utf8, style.wrapWidthPx, style.maxLines);
    int lineSkip = TTF_FontLineSkip(font);
    std::vector<SDL_Surface*> surfaces;
    int width = 0;
    SDL_Color fg{255, 255, 255, 255};
    for (const auto& line : lines) {
        SDL_Surface* s = line.empty() ? nullptr : TTF_RenderUTF8_Blended(font, line.c_str(), fg);
        SDL_Surface* converted = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (s) SDL_FreeSurface(s);
        surfaces.push_back(converted);
        if (converted) width = std::max(width, converted->w);
    }
    int height = lineSkip * int(lines.size());
    ImagePtr result;
    if (width > 0 && height > 0) {
        auto image = std::make_shared<Image>();
        image->width = width;
        image->height = height;
        image->scale = style.scale;
        image->rgba.assign(size_t(width) * height * 4, 0);
        // Glyphs are rendered white and tinted here, so the colour's alpha applies exactly once.
        uint8_t r = uint8_t(std::lround(std::clamp(style.color.r, 0.f, 1.f) * 255));
        uint8_t g = uint8_t(std::lround(std::clamp(style.color.g, 0.f, 1.f) * 255));
        uint8_t b = uint8_t(std::lround(std::clamp(style.color.b, 0.f, 1.f) * 255));
        float alpha = std::clamp(style.color.a, 0.f, 1.f);
        for (size_t li = 0; li < surfaces.size(); ++li) {
            SDL_Surface* s = surfaces[li];
            if (!s) continue;
            int x0 = style.alignment == TextAlignment::Left     ? 0
                     : style.alignment == TextAlignment::Center ? (width - s->w) / 2
                                                                : width - s->w;
            int y0 = int(li) * lineSkip;
            SDL_LockSurface(s);
            for (int y = 0; y < s->h && y0 + y < height; ++y) {
                const uint8_t* src = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
                uint8_t* dst = image->rgba.data() + (size_t(y0 + y) * width + x0) * 4;
                for (int x = 0; x < s->w; ++x) {
                    dst[x * 4 + 0] = r;
                    dst[x * 4 + 1] = g;
                    dst[x * 4 + 2] = b;
                    dst[x * 4 + 3] = uint8_t(std::lround(src[x * 4 + 3] * alpha));
                }
            }
            SDL_UnlockSurface(s);
        }
        result = image;
    }
    for (SDL_Surface* s : surfaces)
        if (s) SDL_FreeSurface(s);
    return result;
}

ImagePtr TextRasterizer::render(const std::string& utf8, double pointSize, Color color, double scale, int wrapWidthPx) {
    TextStyle style;
    style.pointSize = pointSize;
    style.color = color;
    style.scale = scale;
    style.wrapWidthPx = wrapWidthPx;
    return render(utf8, style);
}

ImagePtr TextRasterizer::render(const std::string& utf8, const TextStyle& style) {
    if (utf8.empty() || !(style.pointSize > 0) || !(style.scale > 0)) return nullptr;
    int pixelSize = std::max(1, int(std::lround(style.pointSize * style.scale)));
    Key key{utf8,          pixelSize, packColor(style.color), style.bold, int(style.alignment), style.wrapWidthPx,
            style.maxLines};
    std::lock_guard lock(m_mutex);
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        m_lru.splice(m_lru.begin(), m_lru, it->second);
        return it->second->second;
    }
    ImagePtr image = rasterise(utf8, style);
    m_lru.emplace_front(key, image);
    m_cache[key] = m_lru.begin();
    while (m_lru.size() > kCacheLimit) {
        m_cache.erase(m_lru.back().first);
        m_lru.pop_back();
    }
    return image;
}

Size TextRasterizer::measure(const std::string& utf8, const TextStyle& style) {
    ImagePtr image = render(utf8, style);
    if (!image) return Size{0, lineHeight(style.pointSize, style.bold)};
    return Size{image->pointWidth(), image->pointHeight()};
}

double TextRasterizer::lineHeight(double pointSize, bool bold) {
    std::lock_guard lock(m_mutex);
    int pixelSize = std::max(1, int(std::lround(pointSize * 4)));
    TTF_Font* font = fontFor(pixelSize, bold);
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
