// The format's fixed LZ tables, shared by the decoder (src/unpack) and the packer's encoder
// (tools/vekpack/lz) so both sides agree from one place. Everything here is constexpr:
// the distance slots are derived at compile time from the per-bit-count slot counts.
#pragma once

#include <cstdint>

namespace lz {

constexpr uint32_t kWindowSize = 0x400000;  // 4 MiB sliding window
constexpr uint32_t kWindowMask = kWindowSize - 1;

// Symbol counts of the four block tables and the code-length code, and where each table's
// lengths sit in the 404-entry list of a block header.
constexpr uint32_t kMainSymbols = 299;
constexpr uint32_t kDistanceSymbols = 60;
constexpr uint32_t kLowDistanceSymbols = 17;
constexpr uint32_t kRepeatLengthSymbols = 28;
constexpr uint32_t kBitLengthSymbols = 20;
constexpr uint32_t kTableLengths =
    kMainSymbols + kDistanceSymbols + kLowDistanceSymbols + kRepeatLengthSymbols;  // 404
constexpr uint32_t kMaxCodeLength = 15;

// Main table codes.
constexpr uint32_t kCodeBlockEnd = 256;
constexpr uint32_t kCodeFilter = 257;
constexpr uint32_t kCodeRepeatLast = 258;   // last match again
constexpr uint32_t kCodeRecentFirst = 259;  // 259..262: one of the four recent distances
constexpr uint32_t kCodeShortFirst = 263;   // 263..270: length-2 match, short distance
constexpr uint32_t kCodeMatchFirst = 271;   // 271..298: new match, length slot
constexpr uint32_t kLowRepeatSymbol = 16;   // low-distance table: reuse the last low part

// Long matches get longer by one from this distance on, and by one more from the next.
constexpr uint32_t kBonusDistance1 = 0x2000;
constexpr uint32_t kBonusDistance2 = 0x40000;
constexpr uint32_t kMaxLzMatch = 258 + 2;  // longest LZ match including the bonus

constexpr uint8_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,   10,  12,  14,  16,  20,
                                     24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                     2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr uint8_t kDistanceSlotCounts[19] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                             2, 2, 2, 2, 2, 2, 14, 0, 12};
constexpr uint8_t kShortDistanceBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint8_t kShortDistanceBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

struct DistanceSlots {
  uint32_t base[kDistanceSymbols];
  uint8_t bits[kDistanceSymbols];
};

constexpr DistanceSlots MakeDistanceSlots() {
  DistanceSlots t{};
  uint32_t slot = 0, base = 0;
  for (uint32_t b = 0; b < 19; b++) {
    for (uint32_t i = 0; i < kDistanceSlotCounts[b]; i++) {
      t.base[slot] = base;
      t.bits[slot] = uint8_t(b);
      slot++;
      base += 1u << b;
    }
  }
  return t;
}

constexpr DistanceSlots kDistanceSlots = MakeDistanceSlots();
static_assert(kDistanceSlots.base[59] + (1u << 18) == kWindowSize, "slots cover the window");

}  // namespace lz
