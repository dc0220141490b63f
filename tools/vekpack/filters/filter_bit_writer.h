// Bit output for filter records and filter programs, most significant bit first, with
// the variable-length number form the decoder's readNumber understands.
#pragma once

#include <cstdint>
#include <vector>

namespace vekpack {

class FilterBitWriter {
 public:
  void put(uint32_t value, uint32_t bits) {  // 0..32 bits
    for (uint32_t i = bits; i-- > 0;) {
      if (used_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= uint8_t(0x80 >> used_);
      used_ = (used_ + 1) & 7;
    }
  }
  void putByte(uint8_t b) { put(b, 8); }

  // Shortest form: 4 bits, 8 bits, a small negative, 16 bits or 32 bits.
  void putNumber(uint32_t v) {
    if (v < 16) {
      put(0, 2);
      put(v, 4);
    } else if (v < 256) {
      put(1, 2);
      put(v, 8);
    } else if (v >= 0xFFFFFF00u) {
      put(1, 2);
      put(0, 4);
      put(v & 0xFF, 8);
    } else if (v < 0x10000) {
      put(2, 2);
      put(v, 16);
    } else {
      put(3, 2);
      put(v, 32);
    }
  }

  uint64_t bitCount() const { return bytes_.size() * 8 - (used_ ? 8 - used_ : 0); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t used_ = 0;  // bits used in the last byte (0: it is full or there is none)
};

}  // namespace vekpack
