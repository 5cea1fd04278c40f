#pragma once
// The fixed list of computer-snake nicknames, built into the program.
#include <array>
#include <cstddef>
#include <string_view>

class NicknameList {
public:
    static constexpr size_t kCount = 1438;
    static const std::array<std::string_view, kCount>& all();
};
