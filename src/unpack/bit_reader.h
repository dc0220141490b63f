// Bit input for the decoders: a 32 KiB window on the packed data, read most significant
// bit first, 16 bits at a time or byte by byte. The LZ decoder's reader is refilled from
// its stream in large pieces; the buffer carries a few zeroed guard bytes past its end so
// a peek just beyond the valid data never reads outside it. Damaged input therefore only
// yields wrong bits, which the data CRC reports.
#pragma once

#include <cstdint>
#include <cstring>

class LzIo;

// Big-endian loads: one load and a byte swap where the compiler offers it.
inline uint32_t LoadBigEndian32(const uint8_t* p) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
#else
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
#endif
}
inline uint64_t LoadBigEndian64(const uint8_t* p) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
#else
  return (uint64_t(LoadBigEndian32(p)) << 32) | LoadBigEndian32(p + 4);
#endif
}

class BitReader {
 public:
  static constexpr int32_t kBufferSize = 0x8000;
  static constexpr int32_t kRefillMargin = 30;
  static constexpr int32_t kGuardBytes = 64;

  BitReader();
  ~BitReader();
  BitReader(const BitReader&) = delete;
  BitReader& operator=(const BitReader&) = delete;

  // Next 16 bits without consuming them: four bytes at once (the guard bytes keep the
  // load inside the buffer); the fourth never reaches the 16 bits returned.
  uint32_t peekBits() const { return (LoadBigEndian32(buffer + position) << bitOffset) >> 16; }
  void skipBits(uint32_t n) {
    n += bitOffset;
    position += int32_t(n >> 3);
    bitOffset = n & 7;
  }
  // Takes n (1..16) bits as a number.
  uint32_t takeBits(uint32_t n) {
    uint32_t v = peekBits() >> (16 - n);
    skipBits(n);
    return v;
  }
  void alignToByte() { skipBits((8 - bitOffset) & 7); }
  // Whole bytes for the range decoder; ignores bitOffset.
  uint8_t fetchByte(LzIo* io) {
    if (position > kBufferSize - kRefillMargin) {
      refill(io);
      if (position >= kBufferSize) return 0;  // ran dry: stay inside the buffer
    }
    return buffer[position++];
  }
  // Moves unread bytes down when more than half is used and appends new data from io.
  // False when the reader has run past the valid data or the stream failed.
  bool refill(LzIo* io);
  // Empty buffer, at a byte boundary (the start of every file).
  void restart() { position = bitOffset = validEnd = 0, refillMark = -kRefillMargin; }
  // Points the reader at caller-owned bytes (filter code); the reader does not refill then.
  void setData(const uint8_t* data, int32_t size);

  uint8_t* buffer;
  int32_t position = 0;
  uint32_t bitOffset = 0;
  int32_t validEnd = 0;
  int32_t refillMark = -kRefillMargin;
};
