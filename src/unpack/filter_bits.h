// Bit input over one filter record or one filter program: a private copy of at most
// 32,768 bytes, read most-significant bit first. Reads past the end see zero bits and
// are remembered, so a record that announces more than it holds can be rejected after
// parsing instead of reading someone else's memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace zel {

class FilterBits {
 public:
  static constexpr uint32_t kMaxBytes = 32768;

  FilterBits(const uint8_t* data, uint32_t length) { reset(data, length); }

  void reset(const uint8_t* data, uint32_t length) {
    if (length > kMaxBytes) length = kMaxBytes;
    bytes_.assign(length + 4, 0);  // zero tail: peeks near the end stay inside
    if (length) std::memcpy(bytes_.data(), data, length);
    length_ = length;
    bitPos_ = 0;
  }

  // The next 16 bits, without consuming them.
  uint32_t peek16() const {
    uint32_t byte = bitPos_ >> 3;
    if (byte >= length_) return 0;
    uint32_t v = (uint32_t(bytes_[byte]) << 16) | (uint32_t(bytes_[byte + 1]) << 8) | bytes_[byte + 2];
    return (v >> (8 - (bitPos_ & 7))) & 0xFFFF;
  }
  void skip(uint32_t bits) {
    uint64_t next = uint64_t(bitPos_) + bits;
    bitPos_ = next > uint64_t(length_) * 8 + 64 ? length_ * 8 + 64 : uint32_t(next);
  }
  uint32_t take(uint32_t bits) {  // 1..16 bits
    uint32_t v = peek16() >> (16 - bits);
    skip(bits);
    return v;
  }
  uint8_t takeByte() { return uint8_t(take(8)); }

  // The variable-length numbers of records and programs: 4, 8, 16 or 32 bits after a
  // two-bit prefix; "01 0000" introduces a small negative number.
  uint32_t readNumber() {
    uint32_t v = peek16();
    switch (v >> 14) {
      case 0:
        skip(6);
        return (v >> 10) & 0xF;
      case 1:
        if (((v >> 10) & 0xF) == 0) {
          skip(14);
          return 0xFFFFFF00u | ((v >> 2) & 0xFF);
        }
        skip(10);
        return (v >> 6) & 0xFF;
      case 2:
        skip(2);
        return take(16);
      default: {
        skip(2);
        uint32_t high = take(16);
        return (high << 16) | take(16);
      }
    }
  }

  uint32_t bytePosition() const { return bitPos_ >> 3; }
  uint32_t length() const { return length_; }
  const uint8_t* data() const { return bytes_.data(); }
  // True once more bits were consumed than the data hold.
  bool overran() const { return bitPos_ > length_ * 8; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t length_ = 0;
  uint32_t bitPos_ = 0;
};

}  // namespace zel
