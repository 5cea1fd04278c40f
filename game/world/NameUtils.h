#pragma once
// Displayed names of computer snakes, picked from a fixed list of 1438 nicknames.
#include <cstddef>
#include <string>
#include <string_view>

class NameUtils {
public:
    static constexpr size_t kNameCount = 1438;
    // A nickname at random; one of 10 or more UTF-16 units is cut to its first 9 (8 when
    // the 9th would split a character outside the basic plane).
    static std::string randomName();
    // The list entry at an index below kNameCount (UTF-8).
    static std::string_view nameAt(size_t index);
    // The cut of randomName applied to one text.
    static std::string shortenedName(std::string_view name);
    // Length of a UTF-8 text in UTF-16 code units.
    static size_t utf16Length(std::string_view text);
};
