// Host form of the file-system helpers and time conversions. Attributes are mapped onto
// the host's permission bits (read-only = no write permission for anyone) and the folder
// bit; the host keeps no hidden, system or 8.3 names.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/charsets.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/format_string.h"
#include "platform/native_io.h"
#include "platform/paths.h"

namespace {

// FILETIME values count 100-ns ticks, ten million to the second; kUnixEpochSeconds moves the
// origin from 1970 back to 1601.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kUnixEpochSeconds = 11644473600LL;  // 1601-01-01 to 1970-01-01

// Seconds and nanoseconds become ticks since 1601: ts {0, 500} gives 11644473600 * 10000000 + 5.
// Nanoseconds below 100 are dropped, and a time before 1601 clamps to 0.
FileTime FromTimespec(const struct timespec& ts) {
  int64_t v = (int64_t(ts.tv_sec) + kUnixEpochSeconds) * kTicksPerSecond + ts.tv_nsec / 100;
  return MakeFileTime(v < 0 ? 0 : uint64_t(v));
}

// One open search: the folder being read and the name mask, both in host form, and the
// folder part of the pattern as the program wrote it (results are built from that).
struct Search {
  DIR* dir;                  // null for a single lookup without wildcards
  char folder[kMaxPath];     // pattern up to its last separator, program form
  // The name part of the pattern, with "*.*" already turned into "*"; it is matched by fnmatch, or
  // looked up directly when it has no wildcards.
  char mask[kMaxPath];
};

// The narrow form of a pattern: the UTF-16 one converted when it is to be used.
void PickName(const char* name, const wchar16* wide, char* out) {
  // The UTF-16 name is used when UseWide chooses it or when the narrow one is null or empty; with
  // neither, the result is empty, which callers treat as failure.
  if (UseWide(wide) || name == nullptr || name[0] == 0) {
    if (wide == nullptr || wide[0] == 0) {
      out[0] = 0;
      return;
    }
    // A name that does not fit is refused (empty) rather than cut into another name.
    if (!WideToAnsi(wide, out, kMaxPath)) out[0] = 0;
  } else if (std::strlen(name) < kMaxPath) {
    CopyString(out, name);
  } else {
    out[0] = 0;
  }
}

// The program-form path is folder plus found name, and it must stay under kMaxPath. stat follows
// links; lstat is the fallback, so a link whose target is gone is still listed with the link's own
// data.
bool FillEntry(const char* folder, const char* found, FoundEntry& e) {
  char full[kMaxPath * 2];
  FormatString(full, sizeof(full), "%s%s", folder, found);
  if (std::strlen(full) >= kMaxPath) return false;  // would not fit the entry's name
  char host[kMaxPath];
  HostPath(full, nullptr, host);
  struct stat st;
  if (::stat(host, &st) != 0 && ::lstat(host, &st) != 0) return false;
  CopyString(e.name, full);
  // The UTF-16 name is kept only for names that are not plain ASCII; otherwise it is empty, and
  // callers use e.name.
  if (IsPlainAscii(e.name) || !AnsiToWide(e.name, e.wideName, kMaxPath)) e.wideName[0] = 0;
  e.size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
  e.attributes = ReadAttributes(e.name, nullptr);
  // Attributes come from a second stat through ReadAttributes; when that fails, as for a dangling
  // link, the entry counts as a plain file.
  if (e.attributes == kInvalidAttributes) e.attributes = kAttrArchive;
  e.shortName[0] = 0;
  e.writeTime = FromTimespec(st.st_mtim);
  e.accessTime = FromTimespec(st.st_atim);
  e.creationTime = e.writeTime;  // no creation time on the host: the modification time stands in
  FromUtcFileTime(e.modified, e.writeTime);
  FromUtcFileTime(e.created, e.creationTime);
  FromUtcFileTime(e.accessed, e.accessTime);
  e.dosTime = ToDosTime(e.modified);
  e.isFolder = IsFolderAttr(e.attributes);
  return true;
}

// Reads on from where the last call stopped. FNM_CASEFOLD ignores case, and without FNM_PERIOD a
// '*' also matches names starting with a dot, '.' and '..' included. A matching name whose entry
// cannot be filled is skipped.
bool NextMatch(Search* s, FoundEntry& e) {
  while (struct dirent* d = ::readdir(s->dir)) {
    if (::fnmatch(s->mask, d->d_name, FNM_CASEFOLD) != 0) continue;
    if (FillEntry(s->folder, d->d_name, e)) return true;
  }
  return false;
}

}  // namespace

// Starts a search when handle is kNoSearch and continues it otherwise; a continuation ignores the
// pattern arguments because the Search holds folder and mask. A continuation that finds nothing
// returns kNoSearch but leaves the old handle open, so the caller still passes it to CloseSearch.
SearchHandle FindEntry(SearchHandle handle, const char* pattern, const wchar16* widePattern, FoundEntry& entry) {
  if (handle != kNoSearch) {
    Search* s = reinterpret_cast<Search*>(handle);
    return s->dir != nullptr && NextMatch(s, entry) ? handle : kNoSearch;
  }
  char narrow[kMaxPath];
  PickName(pattern, widePattern, narrow);
  if (narrow[0] == 0) return kNoSearch;
  // The Search belongs to the returned handle and is freed only by CloseSearch.
  Search* s = static_cast<Search*>(AllocOrFail(sizeof(Search)));
  s->dir = nullptr;
  // FillEntry joins folder and name with no separator in between, so folder is either empty or
  // ends in one.
  PathPart(narrow, s->folder);
  const char* mask = NameStart(narrow);
  // "*.*" is the usual way to ask for everything, names without a dot included.
  CopyString(s->mask, std::strcmp(mask, "*.*") == 0 ? "*" : mask);
  bool found = false;
  // A mask without wildcards names one file: it is looked up directly and dir stays null, so the
  // next call on this handle ends the search.
  if (!HasWildcards(s->mask, nullptr)) {
    found = s->mask[0] != 0 && FillEntry(s->folder, s->mask, entry);
  } else {
    char host[kMaxPath];
    // An empty folder part means the current folder.
    HostPath(s->folder[0] != 0 ? s->folder : ".", nullptr, host);
    s->dir = ::opendir(host);
    found = s->dir != nullptr && NextMatch(s, entry);
  }
  // On a miss the half-built search is freed here, so a kNoSearch result from a first call leaves
  // nothing to close.
  if (!found) {
    CloseSearch(reinterpret_cast<SearchHandle>(s));
    return kNoSearch;
  }
  return reinterpret_cast<SearchHandle>(s);
}

void CloseSearch(SearchHandle handle) {
  if (handle == kNoSearch) return;
  Search* s = reinterpret_cast<Search*>(handle);
  if (s->dir != nullptr) ::closedir(s->dir);
  FreeMemory(s);
}

// The 0777 is reduced by the process umask. ENOENT or ENOTDIR mean a part of the path is missing
// or is not a folder; they are reported as FolderMissingPath, apart from other failures.
// Attributes are written only after mkdir succeeds.
FolderResult MakeDirectory(const char* name, const wchar16* wide, uint32_t attributes) {
  char host[kMaxPath];
  HostPath(name, wide, host);
  if (::mkdir(host, 0777) != 0) return errno == ENOENT || errno == ENOTDIR ? FolderMissingPath : FolderFailed;
  WriteAttributes(name, wide, attributes);
  return FolderCreated;
}

// A null stamp or year 0 leaves that time unchanged (passed on as null, which NativeSetFileTimes
// turns into UTIME_OMIT). A read-only folder is made writable for the update and then given back
// the attributes read before it.
void SetFolderTimes(const char* name, const TimeStamp* modified, const TimeStamp* created, const TimeStamp* accessed) {
  if (NtMajorVersion() == 0) return;
  (void)created;  // no creation time on the host
  bool useM = modified != nullptr && modified->year != 0;
  bool useA = accessed != nullptr && accessed->year != 0;
  uint32_t attr = ReadAttributes(name, nullptr);
  bool cleared = attr != kInvalidAttributes && (attr & kAttrReadOnly) != 0;
  if (cleared) WriteAttributes(name, nullptr, 0);
  char host[kMaxPath];
  HostPath(name, nullptr, host);
  int fd = ::open(host, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    FileTime m, a;
    if (useM) ToUtcFileTime(*modified, m);
    if (useA) ToUtcFileTime(*accessed, a);
    NativeSetFileTimes(FileHandle(fd), nullptr, useA ? &a : nullptr, useM ? &m : nullptr);
    ::close(fd);
  }
  if (cleared) WriteAttributes(name, nullptr, attr);
}

// Only three attributes exist here: folder or archive, plus read-only when no one has write
// permission. An empty host name or a failed stat gives kInvalidAttributes.
uint32_t ReadAttributes(const char* name, const wchar16* wide) {
  char host[kMaxPath];
  HostPath(name, wide, host);
  struct stat st;
  if (host[0] == 0 || ::stat(host, &st) != 0) return kInvalidAttributes;
  uint32_t a = S_ISDIR(st.st_mode) ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) a |= kAttrReadOnly;
  return a;
}

// Only the read-only bit of attributes is used. Setting it removes every write bit; clearing it
// adds owner write only when no write bit is left. So 0664 made read-only becomes 0444 and comes
// back as 0644. The setuid, setgid and sticky bits within 07777 are kept.
bool WriteAttributes(const char* name, const wchar16* wide, uint32_t attributes) {
  char host[kMaxPath];
  HostPath(name, wide, host);
  struct stat st;
  if (host[0] == 0 || ::stat(host, &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    mode |= S_IWUSR;
  }
  return ::chmod(host, mode) == 0;
}

bool DeleteByName(const char* name, const wchar16* wide) {
  char host[kMaxPath];
  HostPath(name, wide, host);
  return host[0] != 0 && ::unlink(host) == 0;
}

bool RemoveFolder(const char* name, const wchar16* wide) {
  char host[kMaxPath];
  HostPath(name, wide, host);
  return host[0] != 0 && ::rmdir(host) == 0;
}

// Absolute host paths are kept, and relative ones are prefixed with the working folder; the result
// is in host form with '/' separators. When it would reach kMaxPath, or the working folder cannot
// be read, src is copied unchanged (nothing is done when dst is src).
void FullPathOf(const char* src, char* dst) {
  char host[kMaxPath];
  HostPath(src, nullptr, host);
  char full[kMaxPath * 2];
  bool ok = false;
  if (host[0] == '/') {
    ok = std::strlen(host) < kMaxPath;
    if (ok) CopyString(full, host, sizeof(full));
  } else if (host[0] != 0 && ::getcwd(full, sizeof(full)) != nullptr) {
    size_t n = std::strlen(full);
    ok = n + 1 + std::strlen(host) < kMaxPath;
    if (ok) FormatString(full + n, sizeof(full) - n, "/%s", host);
  }
  if (ok) {
    CopyString(dst, full);
  } else if (dst != src) {
    CopyString(dst, src);
  }
}

// Each '\\' becomes '/'. A name that PickName refuses or finds too long yields an empty string,
// and every caller here treats that as failure.
const char* HostPath(const char* name, const wchar16* wide, char* out) {
  PickName(name, wide, out);
  for (char* p = out; *p != 0; p++) {
    if (*p == '\\') *p = '/';
  }
  return out;
}

// The whole seconds go through localtime_r to give the local fields; the ticks below the second go
// to remainder unchanged. On failure the stamp is emptied, and year 0 then means no time.
void FromUtcFileTime(TimeStamp& t, const FileTime& ft) {
  uint64_t v = FileTimeValue(ft);
  time_t sec = time_t(int64_t(v / kTicksPerSecond) - kUnixEpochSeconds);
  struct tm tm;
  if (::localtime_r(&sec, &tm) == nullptr) {
    t = TimeStamp();
    return;
  }
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.weekday = tm.tm_wday;
  t.dayOfYear = DayOfYear(t.year, t.month, t.day);
  t.remainder = int32_t(v % kTicksPerSecond);
}

void ToUtcFileTime(const TimeStamp& t, FileTime& ft) {
  struct tm tm = {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // -1 lets mktime decide whether daylight saving time applies to this local time.
  tm.tm_isdst = -1;
  time_t sec = ::mktime(&tm);
  int64_t v = (int64_t(sec) + kUnixEpochSeconds) * kTicksPerSecond + t.remainder;
  ft = MakeFileTime(v < 0 ? 0 : uint64_t(v));
}
