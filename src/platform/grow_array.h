// A growable array of plain items (bytes, UTF-16 units, 32-bit integers). Growing past the
// capacity reallocates to old + old/4 + 32 items (at least the new count), so appends are
// amortised constant time; a failed allocation ends the run with the memory error.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "platform/errors.h"

template <typename T>
class GrowArray {
  static_assert(std::is_trivially_copyable<T>::value, "GrowArray holds plain items only");

 public:
  GrowArray() = default;
  explicit GrowArray(size_t count) { Resize(count); }
  ~GrowArray() { FreeMemory(items_); }
  GrowArray(const GrowArray&) = delete;
  GrowArray& operator=(const GrowArray&) = delete;

  T* Data() { return items_; }
  const T* Data() const { return items_; }
  size_t Count() const { return count_; }
  size_t Capacity() const { return capacity_; }
  bool Empty() const { return count_ == 0; }

  T& operator[](size_t i) { return items_[i]; }
  const T& operator[](size_t i) const { return items_[i]; }

  // Sets the count; new items are left as the allocator gives them (not zeroed).
  void Resize(size_t count) {
    if (count > capacity_) Grow(count);
    count_ = count;
  }
  // Adds `more` items at the end and returns a pointer to the first of them.
  T* Extend(size_t more) {
    if (more > size_t(-1) / sizeof(T) - count_) FailMemory();
    size_t old = count_;
    Resize(count_ + more);
    return items_ + old;
  }
  void Push(const T& item) { *Extend(1) = item; }
  void Append(const T* items, size_t n) {
    if (n != 0) std::memcpy(Extend(n), items, n * sizeof(T));
  }
  // Count 0; the memory is kept for reuse.
  void Clear() { count_ = 0; }
  // Count 0 and memory freed.
  void Release() {
    FreeMemory(items_);
    items_ = nullptr;
    count_ = capacity_ = 0;
  }

 private:
  void Grow(size_t needed) {
    size_t limit = size_t(-1) / sizeof(T);
    size_t grown = capacity_ + capacity_ / 4 + 32;
    if (grown < capacity_ || grown > limit) grown = limit;
    if (grown < needed) grown = needed;
    if (grown > limit) FailMemory();
    items_ = static_cast<T*>(ReallocOrFail(items_, grown * sizeof(T)));
    capacity_ = grown;
  }

  T* items_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
};
