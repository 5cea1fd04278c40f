#pragma once
// The process's uniform 32-bit random source. Tests and seeded games install a
// deterministic source; everything that draws goes through next32().
#include <cstdint>
#include <functional>

namespace platform {

class Random {
public:
    // A uniform 32-bit value from the installed source.
    static uint32_t next32();
    // Installs a deterministic generator (64-bit state, splitmix/xorshift family).
    static void seed(uint64_t seed);
    // Installs any source; an empty function restores the seeded-from-entropy default.
    static void setSource(std::function<uint32_t()> source);
};

// A small deterministic generator, usable on its own.
class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : m_state(seed) {}
    uint32_t next32();

private:
    uint64_t m_state;
};

}  // namespace platform
