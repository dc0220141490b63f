// One open file with the names it was opened by, and the program's whole policy for
// input/output failures: while reportErrors is on, a failed read, seek or close ends the
// run, and a failed write asks Retry/Cancel first. Every open file is entered in a
// process-wide table so that the end of a run can close everything and delete outputs
// that were still being written.
#pragma once

#include <cstdint>

#include "platform/base.h"
#include "platform/time_stamp.h"

enum SeekOrigin { SeekBegin = 0, SeekCurrent = 1, SeekEnd = 2 };

class DiskFile {
 public:
  DiskFile();
  virtual ~DiskFile();
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  bool Open(const char* name, const wchar16* wide, bool update = false, bool shared = false);
  bool OpenReported(const char* name, const wchar16* wide);
  bool Create(const char* name, const wchar16* wide);
  bool CreateReported(const char* name, const wchar16* wide);
  bool Close();
  bool Delete();

  // Bytes read, 0 at end of file, -1 on failure (only while reportErrors is false).
  int32_t Read(void* buffer, int32_t count);
  int32_t ReadRaw(void* buffer, int32_t count);
  uint8_t ReadByte();
  void Write(const void* buffer, uint32_t count);
  void Seek(int64_t offset, int origin);
  bool SeekRaw(int64_t offset, int origin);
  int64_t Tell();
  int64_t Length();
  bool Truncate();
  void Preallocate(int64_t length);
  void SetTimes(const TimeStamp* modified, const TimeStamp* created, const TimeStamp* accessed);
  // The entry extraction uses just before closing an output; same as SetTimes.
  void SetCloseTimes(const TimeStamp* modified, const TimeStamp* created, const TimeStamp* accessed) {
    SetTimes(modified, created, accessed);
  }
  bool SetAttributes(uint32_t attributes);
  bool IsDevice();
  bool IsOpen() const { return handle != kNoHandle; }

  FileHandle handle;
  bool created;
  bool deleteAllowed;
  bool reportErrors;
  bool shareWrite;
  char name[kMaxPath];
  wchar16 wideName[kMaxPath];
  uint32_t closeCount;

 private:
  void TakeNames(const char* name, const wchar16* wide);
};

// Closes every registered file with its error reporting off, deleting created ones.
// True when every one was closed or deleted.
bool CloseAll();

// Restores a file's position when it goes out of scope, unless the file was closed (and
// perhaps reopened) meanwhile.
class FilePositionGuard {
 public:
  explicit FilePositionGuard(DiskFile& file);
  ~FilePositionGuard();
  FilePositionGuard(const FilePositionGuard&) = delete;
  FilePositionGuard& operator=(const FilePositionGuard&) = delete;

 private:
  DiskFile& file_;
  int64_t position_;
  uint32_t closeCount_;
};

// The table of open files, for the exit path and its tests.
constexpr int kOpenFileSlots = 256;
int OpenFileCount();
