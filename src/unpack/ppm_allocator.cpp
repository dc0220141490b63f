// Unit allocator of the PPM model. Every step (which list a block goes to, the order in
// which merged blocks return to the lists, when units are taken from the text side) is
// fixed, because the encoder and decoder must run out of memory at the same symbol.
#include "unpack/ppm_allocator.h"

#include <cstdlib>


namespace {
constexpr uint32_t unitsBytes(int units) { return kPpmUnitSize * static_cast<uint32_t>(units); }
constexpr int classUnits(int cls) { return kPpmUnitClasses.classUnits[cls]; }
constexpr int unitsClass(int units) { return kPpmUnitClasses.unitsClass[units - 1]; }
}  // namespace

bool PpmAllocator::reserve(uint32_t size) {
  if (base_ != nullptr && allocatedSize_ == size) return true;
  release();
  // One spare unit at the end: the allocation is rounded down to units plus one unit.
  size_t bytes = static_cast<size_t>(size / kPpmUnitSize) * kPpmUnitSize + kPpmUnitSize;
  base_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (base_ == nullptr) return false;
  allocatedSize_ = size;
  memoryEnd_ = static_cast<uint32_t>(bytes - kPpmUnitSize);
  return true;
}

void PpmAllocator::release() {
  std::free(base_);
  base_ = nullptr;
  allocatedSize_ = 0;
  memoryEnd_ = 0;
}

void PpmAllocator::reset() {
  uint32_t unitArea = kPpmUnitSize * ((allocatedSize_ / 8 / kPpmUnitSize) * 7);
  textPos = 0;
  textLimit = unitsLow_ = allocatedSize_ - unitArea;
  unitsHigh_ = allocatedSize_;
  for (uint32_t& head : freeBlocks_) head = 0;
  mergeCountdown_ = 0;
}

void PpmAllocator::splitBlock(uint32_t block, int oldClass, int newClass) {
  int rest = classUnits(oldClass) - classUnits(newClass);
  uint32_t p = block + unitsBytes(classUnits(newClass));
  int cls = unitsClass(rest);
  if (classUnits(cls) != rest) {
    --cls;
    push(p, cls);
    p += unitsBytes(classUnits(cls));
    rest -= classUnits(cls);
  }
  push(p, unitsClass(rest));
}

// Joins neighbouring free blocks. Free blocks are stamped 0xFFFF in memory so the block
// following one in memory can be recognised as free; no live record starts with 0xFFFF.
// The list of free blocks is kept inside them: +2 size in units, +4 next, +8 previous.
void PpmAllocator::mergeFreeBlocks() {
  ++mergeCount;
  if (unitsLow_ != unitsHigh_) base_[unitsLow_] = 0;
  uint32_t head = 0;
  auto next = [&](uint32_t b) { return load32(b + 4); };
  auto prev = [&](uint32_t b) { return load32(b + 8); };
  auto unlink = [&](uint32_t b) {
    uint32_t n = next(b), p = prev(b);
    if (p != 0) store32(p + 4, n); else head = n;
    if (n != 0) store32(n + 8, p);
  };
  for (int cls = 0; cls < kPpmClassCount; ++cls) {
    while (freeBlocks_[cls] != 0) {
      uint32_t b = pop(cls);
      store16(b, 0xFFFF);
      store16(b + 2, static_cast<uint16_t>(classUnits(cls)));
      store32(b + 4, head);
      store32(b + 8, 0);
      if (head != 0) store32(head + 8, b);
      head = b;
    }
  }
  for (uint32_t b = head; b != 0; b = next(b)) {
    for (;;) {
      uint32_t n = b + unitsBytes(load16(b + 2));
      if (load16(n) != 0xFFFF) break;
      uint32_t joined = uint32_t{load16(b + 2)} + load16(n + 2);
      if (joined >= 0x10000) break;
      unlink(n);
      store16(b + 2, static_cast<uint16_t>(joined));
    }
  }
  while (head != 0) {
    uint32_t b = head;
    unlink(b);
    int size = load16(b + 2);
    while (size > kPpmMaxUnits) {
      push(b, kPpmClassCount - 1);
      b += unitsBytes(kPpmMaxUnits);
      size -= kPpmMaxUnits;
    }
    int cls = unitsClass(size);
    if (classUnits(cls) != size) {
      --cls;
      int k = size - classUnits(cls);
      push(b + unitsBytes(size - k), k - 1);
    }
    push(b, cls);
  }
}

uint32_t PpmAllocator::allocUnitsRare(int cls) {
  if (mergeCountdown_ == 0) {
    mergeCountdown_ = 255;
    mergeFreeBlocks();
    if (freeBlocks_[cls] != 0) return pop(cls);
  }
  for (int i = cls + 1;; ++i) {
    if (i == kPpmClassCount) {
      --mergeCountdown_;
      uint32_t bytes = unitsBytes(classUnits(cls));
      if (textLimit - textPos > bytes) {
        textLimit -= bytes;
        ++textSideTakes;
        return textLimit;
      }
      return 0;
    }
    if (freeBlocks_[i] != 0) {
      uint32_t b = pop(i);
      splitBlock(b, i, cls);
      return b;
    }
  }
}

uint32_t PpmAllocator::allocUnits(int units) {
  int cls = unitsClass(units);
  if (freeBlocks_[cls] != 0) return pop(cls);
  uint32_t b = unitsLow_;
  uint32_t bytes = unitsBytes(classUnits(cls));
  if (unitsHigh_ - unitsLow_ >= bytes) {
    unitsLow_ += bytes;
    return b;
  }
  return allocUnitsRare(cls);
}

uint32_t PpmAllocator::allocContext() {
  if (unitsHigh_ != unitsLow_) return unitsHigh_ -= kPpmUnitSize;
  if (freeBlocks_[0] != 0) return pop(0);
  return allocUnitsRare(0);
}

uint32_t PpmAllocator::expandUnits(uint32_t old, int oldUnits) {
  int oldClass = unitsClass(oldUnits);
  if (oldClass == unitsClass(oldUnits + 1)) return old;
  uint32_t block = allocUnits(oldUnits + 1);
  if (block != 0) {
    std::memcpy(base_ + block, base_ + old, unitsBytes(oldUnits));
    push(old, oldClass);
  }
  return block;
}

uint32_t PpmAllocator::shrinkUnits(uint32_t old, int oldUnits, int newUnits) {
  int oldClass = unitsClass(oldUnits), newClass = unitsClass(newUnits);
  if (oldClass == newClass) return old;
  if (freeBlocks_[newClass] != 0) {
    uint32_t block = pop(newClass);
    std::memcpy(base_ + block, base_ + old, unitsBytes(newUnits));
    push(old, oldClass);
    return block;
  }
  splitBlock(old, oldClass, newClass);
  return old;
}

