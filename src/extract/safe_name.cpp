// Name sanitising for extraction. After the relative-path rules, every ':' is
// replaced (none can be a drive colon any more, so what is left would name an
// alternate data stream), control codes are replaced, and a component made
// only of dots and spaces with two or more dots (which Windows may fold into
// "..") has its dots replaced.
#include "extract/safe_name.h"

#include <cstring>

#include "platform/charsets.h"
#include "platform/paths.h"

namespace {

template <typename C>
void replaceUnsafe(C* name) {
  for (C* p = name; *p; p++)
    if (*p == ':' || (*p > 0 && unsigned(*p) < 32)) *p = '_';
  C* start = name;
  for (C* p = name;; p++) {
    if (*p == 0 || *p == '\\' || *p == '/') {
      int dots = 0;
      bool onlyDots = p > start;
      for (C* q = start; q < p; q++) {
        if (*q == '.') dots++;
        else if (*q != ' ') onlyDots = false;
      }
      if (onlyDots && dots >= 2)
        for (C* q = start; q < p; q++)
          if (*q == '.') *q = '_';
      if (*p == 0) break;
      start = p + 1;
    }
  }
}

}  // namespace

void makeSafeName(char* name) {
  char relative[kMaxPath];
  MakeRelativePath(name, relative);
  CopyString(name, relative, kMaxPath);
  replaceUnsafe(name);
}

void makeSafeNameW(wchar16* name) {
  wchar16 relative[kMaxPath];
  MakeRelativePathW(name, relative);
  CopyWide(name, relative, kMaxPath);
  replaceUnsafe(name);
}
