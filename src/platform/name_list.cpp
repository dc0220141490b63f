// NameList: names back to back in one byte buffer, their UTF-16 forms in a second one;
// an entry without a UTF-16 form stores just its terminator there.
#include "platform/name_list.h"

#include <cstring>

#include "platform/charsets.h"

void NameList::Add(const char* name, const wchar16* wide) {
  names_.Append(name, std::strlen(name) + 1);
  if (wide == nullptr) wide = W16("");
  wides_.Append(wide, WideLength(wide) + 1);
  count_++;
}

bool NameList::Next(const char** name, const wchar16** wide) {
  if (nameCursor_ >= names_.Count()) return false;
  const char* n = names_.Data() + nameCursor_;
  const wchar16* w = wides_.Data() + wideCursor_;
  nameCursor_ += std::strlen(n) + 1;
  wideCursor_ += WideLength(w) + 1;
  *name = n;
  if (wide != nullptr) *wide = w[0] != 0 ? w : nullptr;
  return true;
}

void NameList::Rewind() { nameCursor_ = wideCursor_ = 0; }

void NameList::Clear() {
  names_.Clear();
  wides_.Clear();
  count_ = 0;
  Rewind();
}
