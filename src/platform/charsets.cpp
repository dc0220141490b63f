// The system-independent half of the text handling: double-byte stepping and searching
// (driven by the lead-byte table the form fills in), UTF-16 byte pairs, and the UTF-16
// string routines.
#include "platform/charsets.h"

DbcsTable g_dbcs;

const char* NextChar(const char* p) {
  // A lead byte right before the terminator counts as one byte: never step past the end.
  if (g_dbcs.leadByte[static_cast<unsigned char>(*p)] && p[1] != 0) return p + 2;
  return p + 1;
}

const char* FindCharDbcs(const char* s, int c) {
  for (const char* p = s; *p != 0; p = NextChar(p)) {
    // A lead byte with a following byte is skipped with its trail byte, because NextChar then
    // steps two, so a trail byte equal to c is never reported.
    if (g_dbcs.leadByte[static_cast<unsigned char>(*p)] && p[1] != 0) continue;
    if (static_cast<unsigned char>(*p) == static_cast<unsigned char>(c)) return p;
  }
  return nullptr;
}

const char* FindLastCharDbcs(const char* s, int c) {
  const char* found = nullptr;
  // The scan runs forward to the terminator and keeps the latest match, since only a forward walk
  // knows which bytes are trail bytes.
  for (const char* p = s; *p != 0; p = NextChar(p)) {
    if (g_dbcs.leadByte[static_cast<unsigned char>(*p)] && p[1] != 0) continue;
    if (static_cast<unsigned char>(*p) == static_cast<unsigned char>(c)) found = p;
  }
  return found;
}

const char* OemToAnsiShown(const char* oem) {
  // One static buffer serves every call, so each call overwrites the text an earlier call
  // returned.
  static char shown[kMaxPath];
  OemToAnsi(oem, shown, sizeof(shown));
  return shown;
}

uint8_t* WideToBytes(const wchar16* src, uint8_t* dst, size_t maxUnits) {
  // Each unit becomes low byte then high byte, and the terminator pair is written too, so "A"
  // becomes 41 00 00 00; after maxUnits units no terminator is added.
  for (size_t i = 0; i < maxUnits; i++) {
    dst[2 * i] = uint8_t(src[i] & 0xFF);
    dst[2 * i + 1] = uint8_t(src[i] >> 8);
    if (src[i] == 0) break;
  }
  return dst;
}

wchar16* BytesToWide(const uint8_t* src, wchar16* dst, size_t maxUnits) {
  for (size_t i = 0; i < maxUnits; i++) {
    dst[i] = wchar16(src[2 * i] + 256 * src[2 * i + 1]);
    if (dst[i] == 0) break;
  }
  return dst;
}

size_t WideLength(const wchar16* s) {
  size_t n = 0;
  while (s[n] != 0) n++;
  return n;
}

wchar16* WideCopy(wchar16* dst, const wchar16* src) {
  size_t i = 0;
  // The do-while copies the terminating zero before the loop test stops.
  do {
    dst[i] = src[i];
  } while (src[i++] != 0);
  return dst;
}

wchar16* WideCopyN(wchar16* dst, const wchar16* src, size_t n) {
  for (size_t i = 0; i < n; i++) {
    dst[i] = src[i];
    if (src[i] == 0) break;
  }
  return dst;
}

wchar16* WideAppend(wchar16* dst, const wchar16* src) {
  WideCopy(dst + WideLength(dst), src);
  return dst;
}

const wchar16* WideFindChar(const wchar16* s, wchar16 c) {
  for (; *s != 0; s++) {
    if (*s == c) return s;
  }
  return nullptr;
}

const wchar16* WideFindLastChar(const wchar16* s, wchar16 c) {
  // Walks back from the end, so an empty string gives null.
  for (size_t n = WideLength(s); n > 0; n--) {
    if (s[n - 1] == c) return s + n - 1;
  }
  return nullptr;
}

const wchar16* WideFindAny(const wchar16* s, const wchar16* set) {
  for (; *s != 0; s++) {
    if (WideFindChar(set, *s) != nullptr) return s;
  }
  return nullptr;
}

uint32_t WideToNumber(const wchar16* s) {
  uint32_t v = 0;
  // There is no overflow check, so long digit runs wrap modulo 2^32.
  for (; *s >= '0' && *s <= '9'; s++) v = v * 10 + uint32_t(*s - '0');
  return v;
}

int WideCompare(const wchar16* a, const wchar16* b) {
  // The loop stops at the first differing unit or the end of a, so "ab" against "ac" gives 'b' -
  // 'c' = -1.
  for (; *a != 0 && *a == *b; a++, b++) {
  }
  return int(*a) - int(*b);
}
