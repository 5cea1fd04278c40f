/*
 * Provides one shared 32-bit random source for the process, guarded by a mutex. next32 calls the
 * installed function when one is set, and otherwise draws from a SeededRandom that is seeded once
 * from std::random_device. seed and setSource replace that function, and an empty function brings
 * the fallback back.
 */
#include "platform/foundation/Random.h"

#include <memory>
#include <mutex>
#include <random>

namespace platform {

uint32_t SeededRandom::next32() {
    // splitmix64: good statistics, one multiply-xorshift chain per draw.
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The upper half of the mixed 64-bit word is returned, so each draw advances the state by
    // exactly one step.
    return static_cast<uint32_t>(z >> 32);
}

namespace {

struct RandomState {
    std::mutex mutex;
    std::function<uint32_t()> source;
    // Two 32-bit random_device draws make up the 64-bit seed, with the second shifted into the
    // high half.
    SeededRandom fallback{std::random_device{}() | (static_cast<uint64_t>(std::random_device{}()) << 32)};
};

RandomState& randomState() {
    static RandomState s;
    return s;
}

}  // namespace

uint32_t Random::next32() {
    auto& s = randomState();
    std::lock_guard lock(s.mutex);
    // The installed source runs with the mutex held, so it is never called from two threads at
    // once.
    if (s.source) return s.source();
    return s.fallback.next32();
}

void Random::seed(uint64_t seed) {
    // The generator sits behind a shared_ptr because std::function needs a copyable callable, and
    // every copy then advances the same state.
    auto gen = std::make_shared<SeededRandom>(seed);
    setSource([gen] { return gen->next32(); });
}

void Random::setSource(std::function<uint32_t()> source) {
    auto& s = randomState();
    std::lock_guard lock(s.mutex);
    s.source = std::move(source);
}

}  // namespace platform
