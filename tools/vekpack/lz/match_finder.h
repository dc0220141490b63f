// Hash-chain match finder over the encoder's history buffer: a head per 3-byte hash and a
// chain link per window position, so candidates come nearest first. A separate table of
// the last position of every 2-byte value serves the length-2 short-distance codes.
// Positions are offsets in the caller's buffer; shift() follows the buffer when it slides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vekpack::lz {

class MatchFinder {
 public:
  MatchFinder(uint32_t chainDepth, uint32_t niceLength);

  void reset();
  // Adds position p (3 bytes must be readable at p).
  void insert(const uint8_t* data, int32_t p);
  // Longest match at p with start >= lowest; lengths are capped at maxLength(distance),
  // and a candidate counts only if minLength(distance) is reached. Returns the length
  // (0 for none) and sets distance. p itself is not inserted.
  uint32_t find(const uint8_t* data, int32_t p, int32_t lowest, uint32_t available,
                uint32_t& distance) const;
  // Nearest earlier position with the same two bytes as p, then records p.
  int32_t lastPair(const uint8_t* data, int32_t p);
  // The buffer dropped its first `delta` bytes.
  void shift(int32_t delta);

 private:
  static constexpr uint32_t kHashBits = 18;
  static uint32_t hash(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  uint32_t depth, nice;
  std::vector<int32_t> head;
  std::vector<int32_t> chain;  // by position modulo the window
  std::vector<int32_t> pairs;  // by 2-byte value
};

}  // namespace vekpack::lz
