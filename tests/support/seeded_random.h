// The random generator as the machine runs it, for tests that rebuild a seeded
// run: the seed, then Random(n) by rejection of the top of the 64-bit range.
#pragma once

#include <cstdint>
#include <random>

namespace vgalab_test {

class SeededRandom {
public:
    explicit SeededRandom(uint64_t seed) : gen_(seed) {}
    uint16_t Next(uint16_t n) {
        const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        uint64_t r;
        do r = gen_(); while (r >= limit);
        return static_cast<uint16_t>(r % n);
    }

private:
    std::mt19937_64 gen_;
};

}  // namespace vgalab_test
