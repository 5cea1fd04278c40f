#pragma once
// Where a line of text may end, by the Unicode line breaking rules (UAX #14): between words,
// after the spaces that follow a word, between CJK characters, but never before closing
// punctuation ("，", "。", "）") nor after opening punctuation ("（", "“"). The rules come from
// ICU, whose headers stay inside the source file. Thread-safe.
#include <string_view>
#include <vector>

namespace platform::graphics {

class LineBreaker {
public:
    // For each byte offset 0..utf8.size() of one paragraph (a text without line breaks),
    // whether a new line may start there. Offset 0 never; the end of the text always. Bytes
    // that are no valid UTF-8 read as U+FFFD. All false but the end when the rules cannot be
    // loaded.
    static std::vector<bool> breakOpportunities(std::string_view utf8);
};

}  // namespace platform::graphics
