// Windows form of the file primitives. The wide call is used when UseWide() says so
// (an NT system and a non-empty UTF-16 name), the ANSI call with the narrow name otherwise.
#include <windows.h>

#include "platform/charsets.h"
#include "platform/native_io.h"
#include "platform/time_stamp.h"

namespace {

// Turns the portable handle back into the Win32 HANDLE that it carries unchanged.
HANDLE H(FileHandle h) { return reinterpret_cast<HANDLE>(h); }
// CreateFile reports failure as INVALID_HANDLE_VALUE rather than null, so that value is mapped to
// kNoHandle and callers test a single sentinel.
FileHandle F(HANDLE h) { return h == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<FileHandle>(h); }

FileHandle OpenWith(const char* name, const wchar16* wide, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  if (UseWide(wide)) return F(CreateFileW(wide, access, share, nullptr, disposition, flags, nullptr));
  // Reached when the wide path is not taken; with no narrow name either, there is nothing to open.
  if (name == nullptr) return kNoHandle;
  return F(CreateFileA(name, access, share, nullptr, disposition, flags, nullptr));
}

}  // namespace

FileHandle NativeOpen(const char* name, const wchar16* wide, bool update, bool shareWrite) {
  DWORD access = GENERIC_READ | (update ? GENERIC_WRITE : 0);
  DWORD share = FILE_SHARE_READ | (shareWrite ? FILE_SHARE_WRITE : 0);
  // OPEN_EXISTING fails for a missing file. Other processes may always read, but may write only
  // when shareWrite is set.
  return OpenWith(name, wide, access, share, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
}

FileHandle NativeCreate(const char* name, const wchar16* wide) {
  // CREATE_ALWAYS cuts an existing file to zero length, so any previous content is lost.
  return OpenWith(name, wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0);
}

bool NativeClose(FileHandle h) { return CloseHandle(H(h)) != 0; }

bool NativeRead(FileHandle h, void* buffer, uint32_t count, uint32_t* done) {
  DWORD got = 0;
  BOOL ok = ReadFile(H(h), buffer, count, &got, nullptr);
  *done = got;
  return ok != 0;
}

bool NativeWrite(FileHandle h, const void* buffer, uint32_t count, uint32_t* done) {
  DWORD put = 0;
  BOOL ok = WriteFile(H(h), buffer, count, &put, nullptr);
  *done = put;
  // A short write counts as a failure even though the system call succeeded, and done still
  // reports the bytes actually written.
  return ok != 0 && put == count;
}

// origin is passed straight through as the move method (FILE_BEGIN 0, FILE_CURRENT 1, FILE_END 2).
bool NativeSeek(FileHandle h, int64_t offset, int origin) {
  // SetFilePointer takes the 64-bit offset in two halves. For example, 0x100000010 gives high 1
  // and low 0x10.
  LONG high = LONG(offset >> 32);
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(H(h), LONG(uint32_t(offset)), &high, DWORD(origin));
  // 0xFFFFFFFF is also a valid low half of a position, so only a set last error marks a failure.
  // That is why the error is cleared before the call.
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

bool NativeTell(FileHandle h, int64_t* position) {
  LONG high = 0;
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(H(h), 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  *position = int64_t((uint64_t(uint32_t(high)) << 32) | low);
  return true;
}

// The file ends at the current pointer, so the caller seeks before calling this.
bool NativeTruncate(FileHandle h) { return SetEndOfFile(H(h)) != 0; }

bool NativeIsDevice(FileHandle h) {
  DWORD type = GetFileType(H(h));
  // Console-type and pipe handles count as devices. Disk files and unknown types do not.
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool NativeSetFileTimes(FileHandle h, const FileTime* creation, const FileTime* access, const FileTime* write) {
  static_assert(sizeof(FILETIME) == sizeof(FileTime), "FileTime mirrors FILETIME");
  FILETIME c, a, w;
  if (creation != nullptr) c.dwLowDateTime = creation->low, c.dwHighDateTime = creation->high;
  if (access != nullptr) a.dwLowDateTime = access->low, a.dwHighDateTime = access->high;
  if (write != nullptr) w.dwLowDateTime = write->low, w.dwHighDateTime = write->high;
  // A null pointer leaves that time unchanged, so callers can set the times one at a time.
  return SetFileTime(H(h), creation != nullptr ? &c : nullptr, access != nullptr ? &a : nullptr,
                     write != nullptr ? &w : nullptr) != 0;
}

void NativeExitProcess(int code) {
  ExitProcess(UINT(code));
}

bool NativeSplitsAtSlash() { return false; }

// The count wraps to zero after about 49.7 days, so elapsed times should be taken as unsigned
// differences.
uint32_t MillisecondTicks() { return GetTickCount(); }
