#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace StringUtils {
// The text without white space and line breaks at either end (Unicode spaces included).
std::string trim(const std::string& s);
// The text without spaces and tabs at either end (only those two, as nicknames are trimmed).
std::string trimSpacesAndTabs(const std::string& s);
// The length of valid UTF-8 text in UTF-16 code units (a character beyond U+FFFF counts two);
// nothing for text that is not valid UTF-8 (broken sequences, overlong forms, surrogates).
std::optional<size_t> utf16Length(const std::string& text);
}  // namespace StringUtils
