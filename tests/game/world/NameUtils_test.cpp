/*
 * Checks the built-in nickname list and the helpers around it. Every entry must be valid UTF-8,
 * and lengths are counted in UTF-16 units. shortenedName cuts to nine units without splitting a
 * surrogate pair, and randomName returns the shortened entry that the draw selects. Every
 * shortened name must also be drawable by the text rasteriser's fonts. Three small byte-level
 * helpers classify names for the shape test.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/world/NameUtils.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/TextRasterizer.h"
#include "tests/support/game/WorldFixture.h"

namespace {

// Whether the text is well-formed UTF-8 (no stray continuation, no cut sequence).
bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xxxxxxx one, 110xxxxx two, 1110xxxx three,
        // 11110xxx four. Anything else, including a stray continuation byte, yields 0 and fails.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Fails when the sequence would run past the end of the text.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool hasCjk(std::string_view s) {
    // Every CJK ideograph of the list is a three-byte sequence E4..E9.
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        // Only lead positions with two bytes after them are examined, so a sequence cut off at the
        // end is not counted.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0xE4 && c <= 0xE9) return true;
    }
    return false;
}

}  // namespace

TEST(NameUtils, TheListHasTheShapeOfAPlayerBase) {
    std::set<std::string_view> distinct;
    size_t ascii = 0, cjk = 0, long10 = 0, maxUnits = 0, minUnits = 100, splitAtCut = 0;
    // The distinct, ASCII-only and CJK counts and the shortest and longest lengths fix the list's
    // contents. splitAtCut counts long names whose ninth unit opens a surrogate pair, so cutting
    // keeps only eight.
    for (size_t i = 0; i < NameUtils::kNameCount; ++i) {
        const auto name = NameUtils::nameAt(i);
        ASSERT_TRUE(validUtf8(name)) << i;
        distinct.insert(name);
        ascii += isAscii(name);
        cjk += hasCjk(name);
        const size_t units = NameUtils::utf16Length(name);
        long10 += units >= 10;
        maxUnits = std::max(maxUnits, units);
        minUnits = std::min(minUnits, units);
        if (units >= 10) splitAtCut += NameUtils::utf16Length(NameUtils::shortenedName(name)) == 8;
    }
    EXPECT_EQ(distinct.size(), 1406u);
    EXPECT_EQ(ascii, 211u);
    EXPECT_EQ(cjk, 1129u);
    EXPECT_EQ(long10, 135u);
    EXPECT_EQ(minUnits, 1u);
    EXPECT_EQ(maxUnits, 23u);
    EXPECT_EQ(splitAtCut, 3u);
}

TEST(NameUtils, LongNamesAreCutToNineUnitsWithoutSplittingACharacter) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abcdefghi", "abcdefghi"},                      // 9 units: kept
        {"abcdefghij", "abcdefghi"},                     // 10: cut
        {"我是一条快乐的小蛇蛇", "我是一条快乐的小蛇"},  // 10 ideographs
        {"贪吃蛇世界第一名🐍", "贪吃蛇世界第一名"},       // the 9th unit starts a pair: 8 kept
        {"🐍🐍🐍🐍🐍", "🐍🐍🐍🐍"},                               // 10 units of pairs
        {"🐍🐍🐍🐍x", "🐍🐍🐍🐍x"},                              // 9 units
        {"Zoë♡Chloé♡Amélie", "Zoë♡Chloé"},
    };
    // Each cut must also remain valid UTF-8, which means no multi-byte sequence was split.
    for (const auto& c : cases) {
        const std::string cut = NameUtils::shortenedName(c.in);
        EXPECT_EQ(cut, c.out) << c.in;
        EXPECT_TRUE(validUtf8(cut));
    }
}

TEST(NameUtils, RandomNamesAreNeverEmptyNorLongerThanNineUnits) {
    for (uint32_t i = 0; i < NameUtils::kNameCount; ++i) {
        // Each draw is i plus 1438 · 1000, and the test expects that draw to select entry i,
        // shortened.
        worldtest::scriptRandom({i + 1438u * 1000u});
        const std::string name = NameUtils::randomName();
        ASSERT_FALSE(name.empty()) << i;
        ASSERT_LE(NameUtils::utf16Length(name), 9u) << i;
        ASSERT_TRUE(validUtf8(name)) << i;
        ASSERT_EQ(name, NameUtils::shortenedName(NameUtils::nameAt(i)));
    }
}

// Names are drawn through the text rasteriser's font chain; a character none of its fonts has
// would show as a box above a computer snake.
TEST(NameUtils, EveryShortenedNicknameHasEveryGlyphInTheFontChain) {
    auto& text = platform::graphics::TextRasterizer::shared();
    for (size_t i = 0; i < NameUtils::kNameCount; ++i) {
        const std::string name = NameUtils::shortenedName(NameUtils::nameAt(i));
        std::string missing;
        // Missing code points are listed as U+XXXX so that a failure names them.
        for (uint32_t cp : text.missingGlyphs(name)) missing += platform::format(" U+%04X", unsigned(cp));
        EXPECT_TRUE(missing.empty()) << "nickname " << i << " \"" << name << "\" lacks" << missing;
    }
}
