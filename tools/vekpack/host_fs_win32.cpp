// Windows form of the packer's file-system view (see host_fs.h): wide system calls with
// names converted from and to UTF-8, attributes and times as the system keeps them.
#ifdef _WIN32

#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include "vekpack/host_fs.h"
#include "vekpack/pack_error.h"

namespace vekpack {

namespace {

// Converts UTF-8 to UTF-16 in two passes: the first call, given no buffer, returns the number of
// wide characters needed, and the second fills a string of exactly that size. An empty input
// returns at once without calling the system.
std::wstring wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
  return w;
}

// Passing -1 as the length makes the count include the terminating null, so the string is made one
// shorter and the null lands on the slot std::string keeps after its last character. A count of 0
// (failure) or 1 (empty input) gives an empty string.
std::string utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string s(size_t(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  return s;
}

// Turns the thread's last error code into the system's message text, so it must run before any
// call that could change that code. When the system has no text, the message is "error " followed
// by the number.
std::string systemError() {
  DWORD code = GetLastError();
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string s = text ? utf8(text) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == '.')) s.pop_back();
  // The trim loop strips trailing line breaks and full stops, so the text reads cleanly after
  // "Cannot open folder x: ".
  return s;
}

// FILETIME (100 ns since 1601) -> seconds and nanoseconds since 1970.
HostTime fromFileTime(const FILETIME& ft) {
  const int64_t kEpochDelta = 116444736000000000LL;
  // Joins the two 32-bit halves into one count of 100 ns ticks, then moves its origin to 1970 by
  // subtracting the ticks between the two epochs.
  int64_t v = int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) - kEpochDelta;
  HostTime t;
  int64_t sec = v / 10000000;
  int64_t rem = v % 10000000;
  // C++ division truncates toward zero, so a time just before 1970 needs this fix-up. For v = -15
  // the quotient is 0 and the remainder -15; the fix-up turns these into seconds -1 and remainder
  // 9999985, which is 999998500 nanoseconds.
  if (rem < 0) {
    rem += 10000000;
    --sec;
  }
  t.seconds = sec;
  t.nanoseconds = uint32_t(rem * 100);
  return t;
}

}  // namespace

// A failed attribute query returns the default-constructed entry unchanged, with no exception. A
// folder that is also a reparse point is reported as a link to a folder, while a file reparse
// point counts as a plain file. Folders get size 0.
HostEntry inspect(const std::string& path) {
  HostEntry e;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return e;
  bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  e.kind = folder ? (reparse ? EntryKind::LinkToFolder : EntryKind::Folder) : EntryKind::File;
  e.size = folder ? 0 : (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  e.modified = fromFileTime(data.ftLastWriteTime);
  e.created = fromFileTime(data.ftCreationTime);
  e.accessed = fromFileTime(data.ftLastAccessTime);
  e.hasCreated = true;
  // Keep the attribute bits an archive can restore.
  e.attributes = data.dwFileAttributes & 0x27;
  // Folders get an extra bit set here, whatever the mask above kept.
  e.attributes |= folder ? 0x10 : 0;
  return e;
}

// Names come back in the order the system returns them, with the "." and ".." entries skipped.
// Appending "\\*" makes the search match every entry in the folder.
std::vector<std::string> listFolder(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(wide(path + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) {
    // A search that finds nothing yields an empty list rather than an error.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return names;
    throw PackError("Cannot open folder " + path + ": " + systemError(), ExitOpen);
  }
  do {
    if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
    names.push_back(utf8(fd.cFileName));
  } while (FindNextFileW(h, &fd));
  // The error code is read before FindClose, which could overwrite it. If the loop ends for any
  // reason other than running out of entries, it is a read failure.
  DWORD err = GetLastError();
  FindClose(h);
  if (err != ERROR_NO_MORE_FILES) throw PackError("Cannot read folder " + path, ExitOpen);
  return names;
}

bool localTime(int64_t seconds, std::tm& out) {
  __time64_t t = seconds;
  return _localtime64_s(&out, &t) == 0;
}

// No separator is added after a trailing slash, backslash or colon. "C:" and "a" give "C:a", "dir"
// and "a" give "dir\\a", and an empty folder gives the name alone.
std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  if (last == '\\' || last == '/' || last == ':') return folder + name;
  return folder + "\\" + name;
}

// Trailing separators are skipped first, then the text after the last slash, backslash or colon is
// returned: "a\\b\\" gives "b" and "C:file" gives "file". The end > 1 guard keeps one character,
// so "\\" gives an empty name.
std::string baseName(const std::string& path) {
  size_t end = path.size();
  while (end > 1 && (path[end - 1] == '/' || path[end - 1] == '\\')) --end;
  size_t start = path.find_last_of("/\\:", end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  return path.substr(start, end - start);
}

// Arguments are split from the process's wide command line and each is converted to UTF-8. argv is
// used only if that split fails; otherwise argc and argv are ignored.
std::vector<std::string> utf8Arguments(int argc, char** argv) {
  int n = 0;
  wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!w) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(utf8(w[i]));
  LocalFree(w);
  return args;
}

// Creates each prefix that ends at a separator or at the path's end, in order, so parents exist
// before children. Prefixes ending in a colon are skipped as drives, and folders that already
// exist are accepted. For "C:\\a\\b" it creates "C:\\a" and then "C:\\a\\b".
void makeFolders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/' && path[at] != '\\') continue;
    std::string part = path.substr(0, at);
    if (part.back() == ':') continue;  // a drive
    if (!CreateDirectoryW(wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      throw PackError("Cannot create folder " + part + ": " + systemError(), ExitCreate);
  }
}

bool isTerminal(int fd) { return _isatty(fd) != 0; }

// CREATE_ALWAYS replaces any existing file. An empty vector skips the write and leaves a
// zero-length file, and the handle is closed before a write failure is thrown.
void writeWholeFile(const std::string& path, const std::vector<uint8_t>& data) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw PackError("Cannot create " + path + ": " + systemError(), ExitCreate);
  DWORD written = 0;
  bool ok = data.empty() || (WriteFile(h, data.data(), DWORD(data.size()), &written, nullptr) && written == data.size());
  CloseHandle(h);
  if (!ok) throw PackError("Cannot write " + path, ExitWrite);
}

// Opens the file for sequential reading while letting others read and write it; the handle is kept
// as an integer in handle_.
InputFile::InputFile(const std::string& path) : path_(path) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw PackError("Cannot open " + path + ": " + systemError(), ExitOpen);
  handle_ = reinterpret_cast<intptr_t>(h);
}

InputFile::~InputFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

// Each call asks for at most 2^30 bytes and returns what ReadFile delivered, which can be less
// than size; 0 means end of file.
size_t InputFile::read(void* buffer, size_t size) {
  DWORD got = 0;
  DWORD want = size > (1u << 30) ? (1u << 30) : DWORD(size);
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, want, &got, nullptr))
    throw PackError("Cannot read " + path_ + ": " + systemError(), ExitFatal);
  return got;
}

// Writes go to a new file beside the target, such as "out.pak.tmp-4321-0" for target "out.pak" in
// process 4321. CREATE_NEW fails on a taken name, which moves on to the next attempt, while any
// other error stops the search. The constructor throws after 100 taken names or that other error.
OutputFile::OutputFile(const std::string& target) : target_(target), handle_(-1) {
  for (unsigned attempt = 0; attempt < 100 && handle_ == -1; ++attempt) {
    std::string name = target + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
    HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = reinterpret_cast<intptr_t>(h);
      temp_ = name;
    } else if (GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  if (handle_ == -1) throw PackError("Cannot create " + target + ": " + systemError(), ExitCreate);
  buffer_.reserve(1 << 20);
}

// Unless commit succeeded, the temporary file is deleted, so an abandoned or failed write leaves
// the target untouched.
OutputFile::~OutputFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  if (!committed_ && !temp_.empty()) DeleteFileW(wide(temp_).c_str());
}

// WriteFile may write fewer bytes than asked, so the loop advances by what was written. Chunks are
// capped at 2^30 bytes, and a call that writes nothing counts as a failure so the loop cannot
// spin.
void OutputFile::rawWrite(const uint8_t* data, size_t size) {
  while (size > 0) {
    DWORD want = size > (1u << 30) ? (1u << 30) : DWORD(size);
    DWORD done = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data, want, &done, nullptr) || done == 0)
      throw PackError("Cannot write " + target_ + ": " + systemError(), ExitWrite);
    data += done;
    size -= done;
  }
}

// Buffered bytes are flushed first so they land at the old position before the file pointer moves.
void OutputFile::seek(uint64_t offset) {
  flush();
  LARGE_INTEGER li;
  li.QuadPart = LONGLONG(offset);
  if (!SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), li, nullptr, FILE_BEGIN))
    throw PackError("Cannot seek in " + target_ + ": " + systemError(), ExitFatal);
  position_ = offset;
}

// After flushing, the file is cut at the current file pointer, discarding anything written beyond
// it.
void OutputFile::truncateHere() {
  flush();
  if (!SetEndOfFile(reinterpret_cast<HANDLE>(handle_)))
    throw PackError("Cannot write " + target_ + ": " + systemError(), ExitWrite);
}

// handle_ is cleared before any check so the destructor never closes the handle again, and the
// handle is closed even if the flush to disk failed. Only after both succeed is the temporary
// renamed over the target. If the rename fails, committed_ stays false and the destructor deletes
// the temporary.
void OutputFile::commit() {
  flush();
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  handle_ = -1;
  bool ok = FlushFileBuffers(h) != 0;
  ok = CloseHandle(h) != 0 && ok;
  if (!ok) throw PackError("Cannot write " + target_ + ": " + systemError(), ExitWrite);
  if (!MoveFileExW(wide(temp_).c_str(), wide(target_).c_str(), MOVEFILE_REPLACE_EXISTING))
    throw PackError("Cannot create " + target_ + ": " + systemError(), ExitCreate);
  committed_ = true;
}

}  // namespace vekpack

#endif  // _WIN32
