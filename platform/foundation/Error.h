#pragma once
#include <cstdint>
#include <string>

namespace platform {

// A failure as callers see it: where it came from, a code and a text for the player.
struct Error {
    std::string domain;
    int64_t code = 0;
    std::string description;

    bool operator==(const Error&) const = default;
};

}  // namespace platform
