// A list of narrow names, each with an optional UTF-16 form, walked with a cursor that can
// be rewound. Names are stored back to back in two growable buffers, so adding a name
// costs no allocation once the buffers have grown.
#pragma once

#include <cstddef>

#include "platform/base.h"
#include "platform/grow_array.h"

class NameList {
 public:
  // Adds a name; `wide` may be null or empty (the entry then has no UTF-16 form).
  void Add(const char* name, const wchar16* wide = nullptr);
  // The next entry: false at the end. *wide is null when the entry has no UTF-16 form.
  bool Next(const char** name, const wchar16** wide = nullptr);
  void Rewind();
  size_t Count() const { return count_; }
  void Clear();

 private:
  GrowArray<char> names_;
  GrowArray<wchar16> wides_;
  size_t count_ = 0;
  size_t nameCursor_ = 0;
  size_t wideCursor_ = 0;
};
