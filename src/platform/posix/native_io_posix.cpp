// Host form of the file primitives: descriptors instead of handles. Names reach the
// system only through HostPath, which turns the program's '\\' separators into '/'.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/file_system.h"
#include "platform/native_io.h"
#include "platform/time_stamp.h"

namespace {

int Fd(FileHandle h) { return int(h); }

FileHandle OpenWith(const char* name, const wchar16* wide, int flags) {
  char host[kMaxPath];
  HostPath(name, wide, host);
  if (host[0] == 0) return kNoHandle;
  int fd;
  do {
    fd = ::open(host, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kNoHandle;
  // Like the Windows calls: a folder is not a file that can be opened.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return kNoHandle;
  }
  return FileHandle(fd);
}

}  // namespace

FileHandle NativeOpen(const char* name, const wchar16* wide, bool update, bool /*shareWrite*/) {
  // The host has no sharing modes; other processes can always open the file.
  return OpenWith(name, wide, update ? O_RDWR : O_RDONLY);
}

FileHandle NativeCreate(const char* name, const wchar16* wide) {
  return OpenWith(name, wide, O_RDWR | O_CREAT | O_TRUNC);
}

bool NativeClose(FileHandle h) { return ::close(Fd(h)) == 0; }

bool NativeRead(FileHandle h, void* buffer, uint32_t count, uint32_t* done) {
  *done = 0;
  ssize_t got;
  do {
    got = ::read(Fd(h), buffer, count);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return false;
  *done = uint32_t(got);
  return true;
}

bool NativeWrite(FileHandle h, const void* buffer, uint32_t count, uint32_t* done) {
  // One request for the whole buffer as on Windows: short writes are continued here, so a
  // failure reports how much did reach the file.
  *done = 0;
  const char* p = static_cast<const char*>(buffer);
  while (*done < count) {
    ssize_t put = ::write(Fd(h), p + *done, count - *done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    *done += uint32_t(put);
  }
  return true;
}

bool NativeSeek(FileHandle h, int64_t offset, int origin) {
  static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (origin < 0 || origin > 2) return false;
  return ::lseek(Fd(h), off_t(offset), kWhence[origin]) != off_t(-1);
}

bool NativeTell(FileHandle h, int64_t* position) {
  off_t p = ::lseek(Fd(h), 0, SEEK_CUR);
  if (p == off_t(-1)) return false;
  *position = int64_t(p);
  return true;
}

bool NativeTruncate(FileHandle h) {
  off_t p = ::lseek(Fd(h), 0, SEEK_CUR);
  return p != off_t(-1) && ::ftruncate(Fd(h), p) == 0;
}

bool NativeIsDevice(FileHandle h) {
  struct stat st;
  if (::fstat(Fd(h), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool NativeSetFileTimes(FileHandle h, const FileTime* /*creation*/, const FileTime* access, const FileTime* write) {
  // The host keeps no creation time that can be set.
  struct timespec ts[2];
  const FileTime* given[2] = {access, write};
  for (int i = 0; i < 2; i++) {
    if (given[i] == nullptr) {
      ts[i].tv_sec = 0;
      ts[i].tv_nsec = UTIME_OMIT;
      continue;
    }
    int64_t v = int64_t(FileTimeValue(*given[i]));
    const int64_t kUnixEpoch = 116444736000000000LL;  // 1970-01-01 in FILETIME units
    int64_t rel = v - kUnixEpoch;
    int64_t sec = rel / 10000000;
    int64_t rem = rel % 10000000;
    if (rem < 0) {
      rem += 10000000;
      sec--;
    }
    ts[i].tv_sec = time_t(sec);
    ts[i].tv_nsec = long(rem * 100);
  }
  return ::futimens(Fd(h), ts) == 0;
}

void NativeExitProcess(int code) {
  std::fflush(nullptr);
  std::exit(code);
}

bool NativeSplitsAtSlash() { return true; }

uint32_t MillisecondTicks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}
