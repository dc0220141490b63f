// Host form of the character sets. The "ANSI" code page of the host is UTF-8 and the OEM
// code page is code page 437 (the table below), so names from DOS-era archives still come
// out as the right characters. UTF-8 never puts bytes below 0x80 inside a multi-byte
// character, so the double-byte table stays unused and narrow scans go byte by byte.
#include <cstring>

#include "platform/charsets.h"
#include "platform/paths.h"

namespace {

// Code page 437, bytes 0x80..0xFF as Unicode; 0x00..0x7F are ASCII.
const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr uint32_t kReplacement = 0xFFFD;

uint32_t OemToUnicode(unsigned char c) { return c < 0x80 ? c : kCp437High[c - 0x80]; }

// The OEM byte of a code point, or 0 when code page 437 has none.
unsigned char UnicodeToOem(uint32_t u) {
  if (u < 0x80) return static_cast<unsigned char>(u);
  for (int i = 0; i < 128; i++) {
    if (kCp437High[i] == u) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

// One code point from UTF-8; malformed input gives U+FFFD and consumes one byte.
uint32_t DecodeUtf8(const unsigned char*& p) {
  unsigned char c = *p++;
  if (c < 0x80) return c;
  int more;
  uint32_t u, min;
  if ((c & 0xE0) == 0xC0) {
    more = 1, u = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    more = 2, u = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    more = 3, u = c & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  const unsigned char* q = p;
  for (int i = 0; i < more; i++, q++) {
    if ((*q & 0xC0) != 0x80) return kReplacement;
    u = u << 6 | (*q & 0x3F);
  }
  if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return kReplacement;
  p = q;
  return u;
}

size_t EncodeUtf8(uint32_t u, char* out) {
  if (u < 0x80) {
    out[0] = char(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = char(0xC0 | u >> 6);
    out[1] = char(0x80 | (u & 0x3F));
    return 2;
  }
  if (u < 0x10000) {
    out[0] = char(0xE0 | u >> 12);
    out[1] = char(0x80 | (u >> 6 & 0x3F));
    out[2] = char(0x80 | (u & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | u >> 18);
  out[1] = char(0x80 | (u >> 12 & 0x3F));
  out[2] = char(0x80 | (u >> 6 & 0x3F));
  out[3] = char(0x80 | (u & 0x3F));
  return 4;
}

// One code point from UTF-16; a lone surrogate gives U+FFFD.
uint32_t DecodeUtf16(const wchar16*& p) {
  uint32_t u = *p++;
  if (u >= 0xD800 && u <= 0xDBFF && *p >= 0xDC00 && *p <= 0xDFFF) return 0x10000 + ((u - 0xD800) << 10) + (*p++ - 0xDC00);
  if (u >= 0xD800 && u <= 0xDFFF) return kReplacement;
  return u;
}

// UTF-16 -> UTF-8 into dst; with `cut`, stops at the last whole character that fits.
bool WideToUtf8(const wchar16* src, char* dst, size_t capacity, bool cut) {
  if (capacity == 0) return false;
  size_t n = 0;
  for (const wchar16* p = src; *p != 0;) {
    char buf[4];
    size_t len = EncodeUtf8(DecodeUtf16(p), buf);
    if (n + len + 1 > capacity) {
      dst[cut ? n : 0] = 0;
      return false;
    }
    std::memcpy(dst + n, buf, len);
    n += len;
  }
  dst[n] = 0;
  return true;
}

}  // namespace

void InitDbcsTable() {
  std::memset(g_dbcs.leadByte, 0, sizeof(g_dbcs.leadByte));
  g_dbcs.inUse = false;
}

// The host has no ANSI-only system calls; it answers like a current NT system so that the
// UTF-16 name of a pair wins, as it would on Windows.
int NtMajorVersion() { return 10; }

void OemToAnsi(const char* src, char* dst, size_t size) {
  if (size == 0) return;
  // UTF-8 can be longer than its OEM source: convert through a scratch buffer.
  char out[kMaxPath * 3];
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(src); *p != 0 && n + 4 < sizeof(out); p++) {
    n += EncodeUtf8(OemToUnicode(*p), out + n);
  }
  out[n] = 0;
  // Cut at a character boundary.
  if (n >= size) {
    n = size - 1;
    while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) n--;
    out[n] = 0;
  }
  std::memcpy(dst, out, n + 1);
}

void AnsiToOem(const char* src, char* dst, size_t size) {
  if (size == 0) return;
  // Never longer than the source, so converting in place is safe.
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(src); *p != 0 && n + 1 < size;) {
    unsigned char c = UnicodeToOem(DecodeUtf8(p));
    dst[n++] = char(c != 0 ? c : '?');
  }
  dst[n] = 0;
}

unsigned char OemUpper(unsigned char c) {
  uint32_t u = OemToUnicode(c);
  uint32_t up = u;
  if (u >= 'a' && u <= 'z') {
    up = u - 32;
  } else if (u >= 0xE0 && u <= 0xFE && u != 0xF7) {
    up = u - 0x20;  // Latin-1 lower case letters
  }
  unsigned char back = up == u ? 0 : UnicodeToOem(up);
  return back != 0 ? back : c;
}

bool AnsiToWide(const char* src, wchar16* dst, size_t capacity) {
  if (capacity == 0) return false;
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(src); *p != 0;) {
    uint32_t u = DecodeUtf8(p);
    size_t len = u >= 0x10000 ? 2 : 1;
    if (n + len + 1 > capacity) {
      dst[0] = 0;
      return false;
    }
    if (len == 2) {
      dst[n++] = wchar16(0xD800 + ((u - 0x10000) >> 10));
      dst[n++] = wchar16(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else {
      dst[n++] = wchar16(u);
    }
  }
  dst[n] = 0;
  return true;
}

bool WideToAnsi(const wchar16* src, char* dst, size_t capacity) { return WideToUtf8(src, dst, capacity, false); }

void WideToAnsiCut(const wchar16* src, char* dst, size_t capacity) { WideToUtf8(src, dst, capacity, true); }
