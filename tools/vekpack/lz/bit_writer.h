// Most-significant-bit-first bit output into a byte vector, the mirror of the module's
// BitReader. Bits collect in a 64-bit register and leave in whole bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace vekpack::lz {

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}

  // Appends the low n (0..32) bits of value, most significant first.
  void put(uint32_t value, uint32_t n) {
    if (n == 0) return;
    acc_ = (acc_ << n) | (value & (n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1)));
    count_ += n;
    while (count_ >= 8) {
      count_ -= 8;
      out_.push_back(uint8_t(acc_ >> count_));
    }
  }
  // Pads with zero bits to the next byte boundary.
  void align() {
    if (count_ != 0) put(0, 8 - count_);
  }
  // Drops pending bits (the start of a new file's stream).
  void reset() { acc_ = 0, count_ = 0; }
  // Bits written so far.
  uint64_t bitCount() const { return uint64_t(out_.size()) * 8 + count_; }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  uint32_t count_ = 0;
};

}  // namespace vekpack::lz
