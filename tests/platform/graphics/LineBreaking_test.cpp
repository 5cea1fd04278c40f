// Where wrapped text breaks: greedy filling by glyph advances, ending a line only where the
// Unicode line breaking rules allow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/graphics/LineBreaker.h"
#include "platform/graphics/TextRasterizer.h"

namespace line_breaking_test {

using platform::graphics::LineBreaker;
using platform::graphics::TextRasterizer;
using platform::graphics::TextStyle;

// A style whose lines have room for `ems` CJK characters at 20 px, and 1 px to spare.
TextStyle wrappingTo(int ems) {
    TextStyle style;
    style.pointSize = 20;
    style.scale = 1;
    auto& text = TextRasterizer::shared();
    const double em = text.measure("一一", style).width - text.measure("一", style).width;
    style.wrapWidthPx = int(std::lround(ems * em)) + 1;
    return style;
}

TEST(LineBreaking, LinesEndOnlyWhereTheRulesAllow) {
    struct Case {
        const char* name;
        std::string text;
        int roomEms;  // how many CJK characters a line has room for
        std::vector<std::string> lines;
    } cases[] = {
        // The next character, "，", may not start a line: the word before it goes with it.
        {"a comma after a full line",
         "喜欢这个游戏吗？花一分钟给它评个分吧，谢谢你的支持！",
         18,
         {"喜欢这个游戏吗？花一分钟给它评个分", "吧，谢谢你的支持！"}},
        {"closing marks in a row", "他说「好的」。然后走了", 5, {"他说「好", "的」。然后", "走了"}},
        {"opening and closing brackets", "点击（这里）继续", 3, {"点击", "（这", "里）继", "续"}},
        {"an ellipsis", "等一下……好吗", 4, {"等一", "下……好", "吗"}},
        {"English words stay whole", "hello wonderful world", 5, {"hello", "wonderful", "world"}},
        {"a space past the end hangs", "one two", 2, {"one", "two"}},
        {"a word wider than the line is cut", "nnnnnnnnnnnnnn", 3, {"nnnnn", "nnnnn", "nnnn"}},
        {"line breaks are kept", "第一行\n第二行", 6, {"第一行", "第二行"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextRasterizer::shared().lines(c.text, wrappingTo(c.roomEms)), c.lines);
    }
}

TEST(LineBreaking, WithoutWrappingAParagraphIsOneLine) {
    TextStyle style;
    style.pointSize = 20;
    EXPECT_EQ(TextRasterizer::shared().lines("喜欢这个游戏吗？花一分钟给它评个分吧，谢谢你的支持！", style),
              std::vector<std::string>{"喜欢这个游戏吗？花一分钟给它评个分吧，谢谢你的支持！"});
    EXPECT_TRUE(TextRasterizer::shared().lines("", style).empty());
}

// The opportunities themselves, by byte offset: after a word's spaces, between ideographs, not
// inside a word or next to punctuation that keeps to its neighbour; broken bytes are no fault.
TEST(LineBreaking, OpportunitiesByByteOffset) {
    auto offsets = [](const std::string& text) {
        std::vector<size_t> at;
        const std::vector<bool> breaks = LineBreaker::breakOpportunities(text);
        EXPECT_EQ(breaks.size(), text.size() + 1);
        for (size_t i = 0; i < breaks.size(); ++i)
            if (breaks[i]) at.push_back(i);
        return at;
    };
    EXPECT_EQ(offsets("ab cd"), (std::vector<size_t>{3, 5}));
    EXPECT_EQ(offsets("好的，走"), (std::vector<size_t>{3, 9, 12}));  // not before "，"
    EXPECT_EQ(offsets("（好）"), (std::vector<size_t>{9}));           // not after "（", not before "）"
    EXPECT_EQ(offsets(""), (std::vector<size_t>{0}));
    EXPECT_EQ(offsets(std::string("a\xe4\xb8 b")).back(), 5u);
}

}  // namespace line_breaking_test
