#pragma once
#include <string>

namespace StringUtils {
// The text without white space and line breaks at either end (Unicode spaces included).
std::string trim(const std::string& s);
}  // namespace StringUtils
