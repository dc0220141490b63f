// Windows form of the file-system helpers and time conversions: FindFirstFile searches,
// attributes, folders and FILETIME <-> local broken-down time through the system.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/charsets.h"
#include "platform/file_system.h"
#include "platform/native_io.h"
#include "platform/paths.h"

namespace {

// Search handles are the FindFirstFile handles themselves, cast back and forth.
HANDLE H(SearchHandle h) { return reinterpret_cast<HANDLE>(h); }

FileTime Ft(const FILETIME& f) {
  FileTime t;
  t.low = f.dwLowDateTime;
  t.high = f.dwHighDateTime;
  return t;
}

// Serves both the W and the A find data, which share the size, attribute and time fields. The
// three local stamps come from the UTC FILETIMEs, and dosTime comes from the local modification
// time.
template <typename FindData>
void FillCommon(const FindData& fd, FoundEntry& e) {
  e.size = (uint64_t(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
  e.attributes = fd.dwFileAttributes;
  e.creationTime = Ft(fd.ftCreationTime);
  e.accessTime = Ft(fd.ftLastAccessTime);
  e.writeTime = Ft(fd.ftLastWriteTime);
  FromUtcFileTime(e.modified, e.writeTime);
  FromUtcFileTime(e.created, e.creationTime);
  FromUtcFileTime(e.accessed, e.accessTime);
  e.dosTime = ToDosTime(e.modified);
}

}  // namespace

// On NT the search runs on UTF-16 names and otherwise on ANSI ones. Either way the pattern is read
// again on every call, because the entry's name is the pattern's folder part followed by the found
// name, so callers pass the same pattern on each continuation.
SearchHandle FindEntry(SearchHandle handle, const char* pattern, const wchar16* widePattern, FoundEntry& e) {
  if (NtMajorVersion() != 0) {
    wchar16 wpat[kMaxPath];
    if (widePattern != nullptr && widePattern[0] != 0) {
      CopyWide(wpat, widePattern);
    } else if (pattern == nullptr || !AnsiToWide(pattern, wpat, kMaxPath)) {
      return kNoSearch;
    }
    WIN32_FIND_DATAW fd;
    HANDLE h = H(handle);
    if (handle == kNoSearch) {
      h = FindFirstFileW(wpat, &fd);
      if (h == INVALID_HANDLE_VALUE) return kNoSearch;
    } else if (!FindNextFileW(h, &fd)) {
      return kNoSearch;
    }
    // prefix counts the characters before the name part. The first copy takes them, and the found
    // name is then written from that position on.
    size_t prefix = size_t(NameStartW(wpat) - wpat);
    CopyWide(e.wideName, wpat, prefix + 1);
    CopyWide(e.wideName + prefix, fd.cFileName, kMaxPath - prefix);
    // Narrow names are cut at whole characters instead of refused, so a long name still gives an
    // entry.
    WideToAnsiCut(e.wideName, e.name, kMaxPath);
    WideToAnsiCut(fd.cAlternateFileName, e.shortName, kMaxPath);
    FillCommon(fd, e);
    // The UTF-16 name is kept only when it is not plain ASCII; otherwise callers use e.name.
    if (IsPlainAsciiW(e.wideName)) e.wideName[0] = 0;
    return reinterpret_cast<SearchHandle>(h);
  }
  char pat[kMaxPath];
  if (pattern != nullptr && pattern[0] != 0) {
    CopyString(pat, pattern);
  } else if (widePattern == nullptr || !WideToAnsi(widePattern, pat, kMaxPath)) {
    return kNoSearch;
  }
  WIN32_FIND_DATAA fd;
  HANDLE h = H(handle);
  if (handle == kNoSearch) {
    h = FindFirstFileA(pat, &fd);
    if (h == INVALID_HANDLE_VALUE) return kNoSearch;
  } else if (!FindNextFileA(h, &fd)) {
    return kNoSearch;
  }
  size_t prefix = size_t(NameStart(pat) - pat);
  CopyString(e.name, pat, prefix + 1);
  CopyString(e.name + prefix, fd.cFileName, kMaxPath - prefix);
  // In the ANSI branch the UTF-16 name is derived from the narrow one.
  if (!AnsiToWide(e.name, e.wideName, kMaxPath)) e.wideName[0] = 0;
  CopyString(e.shortName, fd.cAlternateFileName);
  FillCommon(fd, e);
  if (IsPlainAscii(e.name)) e.wideName[0] = 0;
  return reinterpret_cast<SearchHandle>(h);
}

void CloseSearch(SearchHandle handle) {
  if (handle != kNoSearch) FindClose(H(handle));
}

FolderResult MakeDirectory(const char* name, const wchar16* wide, uint32_t attributes) {
  BOOL ok = UseWide(wide) ? CreateDirectoryW(wide, nullptr) : CreateDirectoryA(name, nullptr);
  if (ok) {
    WriteAttributes(name, wide, attributes);
    return FolderCreated;
  }
  // ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND mean part of the path is missing, which is
  // reported apart from other failures as FolderMissingPath.
  DWORD err = GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? FolderMissingPath : FolderFailed;
}

// Skipped on non-NT systems. FILE_FLAG_BACKUP_SEMANTICS lets CreateFile open a folder, and write
// access is requested so its times can be set. A null stamp or year 0 leaves that time as it is. A
// read-only attribute is cleared for the update and the attributes read before are put back.
void SetFolderTimes(const char* name, const TimeStamp* modified, const TimeStamp* created, const TimeStamp* accessed) {
  if (NtMajorVersion() == 0) return;
  bool useM = modified != nullptr && modified->year != 0;
  bool useC = created != nullptr && created->year != 0;
  bool useA = accessed != nullptr && accessed->year != 0;
  uint32_t attr = ReadAttributes(name, nullptr);
  bool cleared = attr != kInvalidAttributes && (attr & FILE_ATTRIBUTE_READONLY) != 0;
  if (cleared) WriteAttributes(name, nullptr, 0);
  HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    FileTime m, c, a;
    if (useM) ToUtcFileTime(*modified, m);
    if (useC) ToUtcFileTime(*created, c);
    if (useA) ToUtcFileTime(*accessed, a);
    NativeSetFileTimes(reinterpret_cast<FileHandle>(h), useC ? &c : nullptr, useA ? &a : nullptr, useM ? &m : nullptr);
    CloseHandle(h);
  }
  if (cleared) WriteAttributes(name, nullptr, attr);
}

// The wide or the narrow name is used, as UseWide decides.
uint32_t ReadAttributes(const char* name, const wchar16* wide) {
  return UseWide(wide) ? GetFileAttributesW(wide) : GetFileAttributesA(name);
}

bool WriteAttributes(const char* name, const wchar16* wide, uint32_t attributes) {
  return (UseWide(wide) ? SetFileAttributesW(wide, attributes) : SetFileAttributesA(name, attributes)) != 0;
}

bool DeleteByName(const char* name, const wchar16* wide) {
  return (UseWide(wide) ? DeleteFileW(wide) : DeleteFileA(name)) != 0;
}

bool RemoveFolder(const char* name, const wchar16* wide) {
  return (UseWide(wide) ? RemoveDirectoryW(wide) : RemoveDirectoryA(name)) != 0;
}

// GetFullPathNameA returns the length without terminator when the path fits, the needed size when
// it does not, and 0 on failure; only 1..kMaxPath-1 is accepted, and otherwise src is copied
// unchanged.
void FullPathOf(const char* src, char* dst) {
  char full[kMaxPath];
  DWORD n = GetFullPathNameA(src, kMaxPath, full, nullptr);
  if (n >= 1 && n <= kMaxPath - 1) {
    CopyString(dst, full);
  } else if (dst != src) {
    CopyString(dst, src);
  }
}

// A null narrow name becomes an empty string.
const char* HostPath(const char* name, const wchar16* wide, char* out) {
  if (UseWide(wide)) {
    if (!WideToAnsi(wide, out, kMaxPath)) out[0] = 0;  // refused rather than cut
  } else {
    CopyString(out, name != nullptr ? name : "");
  }
  return out;
}

void FromUtcFileTime(TimeStamp& t, const FileTime& ft) {
  FILETIME utc, local, whole;
  utc.dwLowDateTime = ft.low;
  utc.dwHighDateTime = ft.high;
  SYSTEMTIME st;
  // The UTC time is moved to local time first and then broken down; if either step fails the stamp
  // is emptied.
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) {
    t = TimeStamp();
    return;
  }
  t.year = st.wYear;
  t.month = st.wMonth;
  t.day = st.wDay;
  t.hour = st.wHour;
  t.minute = st.wMinute;
  t.second = st.wSecond;
  t.weekday = st.wDayOfWeek;
  t.dayOfYear = DayOfYear(t.year, t.month, t.day);
  // The remainder is local time minus the same time with milliseconds zeroed. That difference
  // stays under 10000000, so the low 32 bits suffice even across a wrap: a local low of 16 and a
  // whole low of 4294967280 give 32 ticks.
  st.wMilliseconds = 0;
  SystemTimeToFileTime(&st, &whole);
  t.remainder = int32_t(local.dwLowDateTime - whole.dwLowDateTime);
}

void ToUtcFileTime(const TimeStamp& t, FileTime& ft) {
  SYSTEMTIME st;
  std::memset(&st, 0, sizeof(st));
  st.wYear = WORD(t.year);
  st.wMonth = WORD(t.month);
  st.wDay = WORD(t.day);
  st.wHour = WORD(t.hour);
  st.wMinute = WORD(t.minute);
  st.wSecond = WORD(t.second);
  FILETIME local, utc;
  if (!SystemTimeToFileTime(&st, &local)) {
    ft = FileTime();
    return;
  }
  // The remainder ticks are added to the local time before LocalFileTimeToFileTime turns it into
  // UTC; any failure gives a zero FileTime.
  uint64_t v = ((uint64_t(local.dwHighDateTime) << 32) | local.dwLowDateTime) + uint64_t(uint32_t(t.remainder));
  local.dwLowDateTime = DWORD(v);
  local.dwHighDateTime = DWORD(v >> 32);
  if (!LocalFileTimeToFileTime(&local, &utc)) {
    ft = FileTime();
    return;
  }
  ft.low = utc.dwLowDateTime;
  ft.high = utc.dwHighDateTime;
}
