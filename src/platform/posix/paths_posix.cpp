// Host form of the name comparison: case is ignored for ASCII letters; other bytes of
// UTF-8 text compare as they are.
#include <cstddef>

#include "platform/paths.h"

namespace {
inline int Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
}

int CompareNoCaseN(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    int x = Fold(static_cast<unsigned char>(a[i]));
    int y = Fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  return 0;
}

int CompareNoCase(const char* a, const char* b) { return CompareNoCaseN(a, b, size_t(-1)); }
