// Constants and index tables of the PPM model, shared by the module's decoder and the
// packer's encoder so that both sides predict from exactly the same numbers.
#pragma once

#include <cstdint>


constexpr int kPpmMaxOrder = 64;
constexpr int kPpmMaxFreq = 124;
constexpr int kPpmBinTotalBits = 14;
constexpr uint32_t kPpmBinTotal = 1u << kPpmBinTotalBits;
constexpr int kPpmInterval = 128;
constexpr int kPpmPeriodBits = 7;
constexpr uint32_t kPpmUnitSize = 12;
constexpr int kPpmClassCount = 38;
constexpr int kPpmMaxUnits = 128;

constexpr uint16_t kPpmBinaryEscapeInit[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                              0x64A1, 0x5ABC, 0x6632, 0x6051};
constexpr uint8_t kPpmEscapeExpansion[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

// Block sizes (in units) of the allocator's 38 size classes, and the inverse map.
struct PpmUnitClasses {
  uint8_t classUnits[kPpmClassCount];
  uint8_t unitsClass[kPpmMaxUnits];
};

// Per-count and per-symbol indexes into the binary-probability and escape-estimator tables.
struct PpmIndexTables {
  uint8_t statCountToBin[256];
  uint8_t statCountToSee[256];
  uint8_t highSymbol[256];
};

constexpr PpmUnitClasses makePpmUnitClasses() {
  PpmUnitClasses t{};
  int units = 0;
  for (int i = 0; i < kPpmClassCount; ++i) {
    int step = i < 4 ? 1 : i < 8 ? 2 : i < 12 ? 3 : 4;
    units += step;
    t.classUnits[i] = static_cast<uint8_t>(units);
  }
  int cls = 0;
  for (int k = 0; k < kPpmMaxUnits; ++k) {
    while (t.classUnits[cls] < k + 1) ++cls;
    t.unitsClass[k] = static_cast<uint8_t>(cls);
  }
  return t;
}

constexpr PpmIndexTables makePpmIndexTables() {
  PpmIndexTables t{};
  for (int i = 0; i < 256; ++i) {
    t.statCountToBin[i] = i == 0 ? 0 : i == 1 ? 2 : i <= 10 ? 4 : 6;
    t.highSymbol[i] = i < 64 ? 0 : 8;
  }
  for (int i = 0; i < 3; ++i) t.statCountToSee[i] = static_cast<uint8_t>(i);
  int value = 3, left = 1, run = 1;
  for (int i = 3; i < 256; ++i) {
    t.statCountToSee[i] = static_cast<uint8_t>(value);
    if (--left == 0) {
      ++value;
      left = ++run;
    }
  }
  return t;
}

inline constexpr PpmUnitClasses kPpmUnitClasses = makePpmUnitClasses();
inline constexpr PpmIndexTables kPpmIndex = makePpmIndexTables();

static_assert(kPpmUnitClasses.classUnits[11] == 24 && kPpmUnitClasses.classUnits[37] == 128,
              "size classes end at 128 units");
static_assert(kPpmIndex.statCountToSee[255] == 24, "escape estimators have 25 rows");

// Order codes of a block start: 0-15 give orders 1-16, 16-31 give 19, 22, ..., 64.
constexpr int ppmOrderFromCode(int code) {
  int order = code + 1;
  return order > 16 ? 16 + (order - 16) * 3 : order;
}

