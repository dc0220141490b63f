// Bounded text copy used by the ui code: always terminates, never writes past size.
#pragma once

#include <cstddef>
#include <cstring>

inline void CopyText(char* dst, size_t size, const char* src) {
  if (size == 0) return;
  size_t n = src ? strlen(src) : 0;
  if (n >= size) n = size - 1;
  memcpy(dst, src ? src : "", n);
  dst[n] = 0;
}

inline void AppendText(char* dst, size_t size, const char* src) {
  size_t used = strlen(dst);
  if (used < size) CopyText(dst + used, size - used, src);
}
