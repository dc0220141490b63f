// Windows form of the name comparison: the user's locale decides what "same letter" means.
#include <windows.h>

#include "platform/paths.h"

namespace {
int Compare(const char* a, int na, const char* b, int nb) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE | SORT_STRINGSORT, a, na, b, nb) - 2;
}

int LimitedLength(const char* s, size_t n) {
  size_t len = 0;
  while (len < n && s[len] != 0) len++;
  return len > 0x7FFFFFFF ? 0x7FFFFFFF : int(len);
}
}  // namespace

int CompareNoCase(const char* a, const char* b) { return Compare(a, -1, b, -1); }

int CompareNoCaseN(const char* a, const char* b, size_t n) {
  return Compare(a, LimitedLength(a, n), b, LimitedLength(b, n));
}
