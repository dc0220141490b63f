// Deterministic pseudo-random test data: the same numbers and bytes on every platform and
// in every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeltest {

// Xorshift numbers; the seed must not be 0.
struct Rng {
  uint32_t s;
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// n bytes from a linear congruential generator (bits 16 to 23 of each state).
inline std::vector<uint8_t> pseudoRandom(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  return v;
}

}  // namespace zeltest
