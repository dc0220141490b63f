// Windows form of the character sets: the system's ANSI and OEM code pages, its lead-byte
// table, and the NT check that decides between wide and ANSI system calls.
#include <windows.h>

#include <cstring>

#include "platform/charsets.h"
#include "platform/paths.h"

namespace {
LONG g_platformId = -1;
DWORD g_majorVersion = 0;
}  // namespace

void InitDbcsTable() {
  CPINFO info;
  g_dbcs.inUse = GetCPInfo(CP_ACP, &info) != 0 && info.MaxCharSize > 1;
  for (int b = 0; b < 256; b++) g_dbcs.leadByte[b] = IsDBCSLeadByte(BYTE(b)) != 0;
}

int NtMajorVersion() {
  if (g_platformId == -1) {
    OSVERSIONINFOA info;
    std::memset(&info, 0, sizeof(info));
    info.dwOSVersionInfoSize = sizeof(info);  // 148 bytes
    if (GetVersionExA(&info)) {
      g_platformId = LONG(info.dwPlatformId);
      g_majorVersion = info.dwMajorVersion;
    } else {
      g_platformId = 0;
    }
  }
  return g_platformId == VER_PLATFORM_WIN32_NT ? int(g_majorVersion) : 0;
}

void OemToAnsi(const char* src, char* dst, size_t size) {
  if (size == 0) return;
  // Single- and double-byte code pages map byte for byte, so the length stays.
  size_t n = std::strlen(src);
  if (n > size - 1) n = size - 1;
  OemToCharBuffA(src, dst, DWORD(n));
  dst[n] = 0;
}

void AnsiToOem(const char* src, char* dst, size_t size) {
  if (size == 0) return;
  size_t n = std::strlen(src);
  if (n > size - 1) n = size - 1;
  CharToOemBuffA(src, dst, DWORD(n));
  dst[n] = 0;
}

unsigned char OemUpper(unsigned char c) {
  char b = char(c);
  OemToCharBuffA(&b, &b, 1);
  b = char(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(uintptr_t(static_cast<unsigned char>(b))))));
  CharToOemBuffA(&b, &b, 1);
  return static_cast<unsigned char>(b);
}

bool AnsiToWide(const char* src, wchar16* dst, size_t capacity) {
  if (capacity == 0) return false;
  int cap = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : int(capacity);
  if (MultiByteToWideChar(CP_ACP, 0, src, -1, dst, cap) != 0) return true;
  dst[0] = 0;
  return false;
}

bool WideToAnsi(const wchar16* src, char* dst, size_t capacity) {
  if (capacity == 0) return false;
  int cap = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : int(capacity);
  if (WideCharToMultiByte(CP_ACP, 0, src, -1, dst, cap, nullptr, nullptr) != 0) return true;
  dst[0] = 0;
  return false;
}

void WideToAnsiCut(const wchar16* src, char* dst, size_t capacity) {
  if (capacity == 0 || WideToAnsi(src, dst, capacity)) return;
  // Too long: convert in full, then keep the whole characters that fit.
  static char wide[kMaxPath * 4];
  if (!WideToAnsi(src, wide, sizeof(wide))) {
    dst[0] = 0;
    return;
  }
  size_t n = 0;
  for (const char* p = wide; *p != 0;) {
    const char* next = g_dbcs.inUse ? NextChar(p) : p + 1;
    if (size_t(next - wide) > capacity - 1) break;
    n = size_t(next - wide);
    p = next;
  }
  std::memcpy(dst, wide, n);
  dst[n] = 0;
}

namespace {
// The table is ready before any code of the program runs; the entry may build it again.
struct DbcsTableAtStart {
  DbcsTableAtStart() { InitDbcsTable(); }
} g_dbcsAtStart;
}  // namespace
