// Basic types shared by the whole program: the UTF-16 character type, the size of the
// fixed name buffers, the operating-system file handle and the system file time.
#pragma once

#include <cstddef>
#include <cstdint>

// UTF-16 text. On Windows this is wchar_t (16 bits there), so buffers go straight to the
// wide system calls; on the host it is char16_t, because wchar_t is 32 bits wide there.
// Both are 16-bit unsigned code units, so the same code handles names on either side.
#ifdef _WIN32
typedef wchar_t wchar16;
#define W16(s) L##s
#else
typedef char16_t wchar16;
#define W16(s) u##s
#endif
static_assert(sizeof(wchar16) == 2, "UTF-16 units are 16 bits");

// Names and paths live in fixed buffers of this many bytes or UTF-16 units, terminator
// included; operations that copy into a caller's buffer copy at most kMaxPath - 1 units.
constexpr size_t kMaxPath = 1024;

// An open operating-system file: a HANDLE on Windows, a descriptor on the host. The value
// -1 (INVALID_HANDLE_VALUE, or no descriptor) means that nothing is open.
typedef intptr_t FileHandle;
constexpr FileHandle kNoHandle = -1;

// A moment as the system stores it: 100-ns units since 1601-01-01 UTC, split in two
// 32-bit halves exactly like the Windows FILETIME.
struct FileTime {
  uint32_t low = 0;
  uint32_t high = 0;
};

inline uint64_t FileTimeValue(const FileTime& t) { return (uint64_t(t.high) << 32) | t.low; }
inline FileTime MakeFileTime(uint64_t v) {
  FileTime t;
  t.low = uint32_t(v);
  t.high = uint32_t(v >> 32);
  return t;
}
