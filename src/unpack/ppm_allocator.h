// The PPM model's memory: one contiguous block holding a text area that grows upwards and
// a unit area (12-byte units, 38 size classes with in-place free lists) that the model's
// contexts and state arrays live in. References are 32-bit offsets from the block start
// on every build, so the accounting (and with it every model restart) is the same for
// 32- and 64-bit programs and for the packer's encoder.
#pragma once

#include <cstdint>
#include <cstring>

#include "unpack/ppm_tables.h"


class PpmAllocator {
 public:
  PpmAllocator() = default;
  PpmAllocator(const PpmAllocator&) = delete;
  PpmAllocator& operator=(const PpmAllocator&) = delete;
  ~PpmAllocator() { release(); }

  // Makes the memory hold `size` bytes, keeping the present block when the size is the
  // same. False when the allocation failed (nothing is held then).
  bool reserve(uint32_t size);
  void release();
  uint32_t allocatedSize() const { return allocatedSize_; }
  // Offset of the last place a 12-byte record may start.
  uint32_t memoryEnd() const { return memoryEnd_; }
  uint8_t* base() const { return base_; }

  // Divides the memory into text and unit area and empties every free list.
  void reset();

  // Each returns an offset, or 0 when memory is exhausted.
  uint32_t allocContext();
  uint32_t allocUnits(int units);
  uint32_t expandUnits(uint32_t old, int oldUnits);
  uint32_t shrinkUnits(uint32_t old, int oldUnits, int newUnits);
  void freeUnits(uint32_t block, int units) { push(block, kPpmUnitClasses.unitsClass[units - 1]); }

  // Text area: bytes are appended at textPos up to textLimit.
  uint32_t textPos = 0;
  uint32_t textLimit = 0;  // also the lower border of the unit area

  // Counters a test or benchmark may look at.
  uint32_t mergeCount = 0;
  uint32_t textSideTakes = 0;

 private:
  uint32_t load32(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, base_ + at, 4);
    return v;
  }
  void store32(uint32_t at, uint32_t v) { std::memcpy(base_ + at, &v, 4); }
  uint16_t load16(uint32_t at) const {
    uint16_t v;
    std::memcpy(&v, base_ + at, 2);
    return v;
  }
  void store16(uint32_t at, uint16_t v) { std::memcpy(base_ + at, &v, 2); }

  void push(uint32_t block, int cls) {
    store32(block, freeBlocks_[cls]);
    freeBlocks_[cls] = block;
  }
  uint32_t pop(int cls) {
    uint32_t block = freeBlocks_[cls];
    freeBlocks_[cls] = load32(block);
    return block;
  }
  void splitBlock(uint32_t block, int oldClass, int newClass);
  void mergeFreeBlocks();
  uint32_t allocUnitsRare(int cls);

  uint8_t* base_ = nullptr;
  uint32_t allocatedSize_ = 0;
  uint32_t memoryEnd_ = 0;
  uint32_t unitsLow_ = 0;
  uint32_t unitsHigh_ = 0;
  uint32_t freeBlocks_[kPpmClassCount] = {};
  uint8_t mergeCountdown_ = 0;
};

