// DiskFile policy on top of the system primitives: the open-file table, the error policy
// (fatal, retry or returned), the position guard, and CloseAll for the end of a run.
#include "platform/disk_file.h"

#include <cstring>

#include "platform/charsets.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/native_io.h"
#include "platform/paths.h"

namespace {

DiskFile* g_openFiles[kOpenFileSlots];
int g_closeAllDepth = 0;

void EnterTable(DiskFile* f) {
  // An object opened again without a close keeps its one slot.
  for (DiskFile* slot : g_openFiles) {
    if (slot == f) return;
  }
  for (DiskFile*& slot : g_openFiles) {
    if (slot == nullptr) {
      slot = f;
      return;
    }
  }
  // A full table: the file works normally but the end of a run does not see it.
}

void LeaveTable(DiskFile* f) {
  for (DiskFile*& slot : g_openFiles) {
    if (slot == f) slot = nullptr;
  }
}

// Devices and pipes may refuse a large read; one retry with this size.
constexpr int32_t kDeviceReadChunk = 20000;

}  // namespace

int OpenFileCount() {
  int n = 0;
  for (DiskFile* slot : g_openFiles) n += slot != nullptr;
  return n;
}

DiskFile::DiskFile()
    : handle(kNoHandle),
      created(false),
      deleteAllowed(true),
      reportErrors(true),
      shareWrite(false),
      closeCount(0) {
  name[0] = 0;
  wideName[0] = 0;
}

DiskFile::~DiskFile() {
  if (handle != kNoHandle) {
    // A created output that was not finished disappears; Delete refuses while
    // deleteAllowed is false, and the file is then only closed.
    if (!(created && Delete()) && handle != kNoHandle) Close();
  }
  // Never leave a dangling entry behind (a failed close inside CloseAll keeps its slot).
  LeaveTable(this);
}

void DiskFile::TakeNames(const char* narrow, const wchar16* wide) {
  if (wide != nullptr) {
    CopyWide(wideName, wide);
  } else {
    wideName[0] = 0;
  }
  if (narrow != nullptr) {
    CopyString(name, narrow);
  } else if (wide != nullptr) {
    // A name given only in UTF-16 still gets an ANSI form for the messages.
    WideToAnsiCut(wide, name, sizeof(name));
  } else {
    name[0] = 0;
  }
}

bool DiskFile::Open(const char* narrow, const wchar16* wide, bool update, bool shared) {
  FileHandle h = NativeOpen(narrow, wide, update, shared || shareWrite);
  created = false;
  if (h == kNoHandle) return false;
  handle = h;
  TakeNames(narrow, wide);
  EnterTable(this);
  return true;
}

bool DiskFile::OpenReported(const char* narrow, const wchar16* wide) {
  if (Open(narrow, wide, false, false)) return true;
  ShowOpenError(nullptr, narrow != nullptr ? narrow : name);
  return false;
}

bool DiskFile::Create(const char* narrow, const wchar16* wide) {
  handle = NativeCreate(narrow, wide);
  created = true;
  TakeNames(narrow, wide);
  if (handle == kNoHandle) return false;
  EnterTable(this);
  return true;
}

bool DiskFile::CreateReported(const char* narrow, const wchar16* wide) {
  if (Create(narrow, wide)) return true;
  RecordExitCode(ExitCreate);
  ShowCreateError(nullptr, narrow != nullptr ? narrow : name);
  return false;
}

bool DiskFile::Close() {
  bool ok = true;
  if (handle != kNoHandle) {
    ok = NativeClose(handle);
    // A failed close inside CloseAll keeps its slot, so CloseAll reports the failure.
    if (ok || g_closeAllDepth == 0) LeaveTable(this);
    handle = kNoHandle;
    if (!ok && reportErrors) FailClose(name);
  }
  closeCount++;
  return ok;
}

bool DiskFile::Delete() {
  if (!deleteAllowed) return false;
  if (handle != kNoHandle) Close();
  return DeleteByName(name, wideName);
}

int32_t DiskFile::ReadRaw(void* buffer, int32_t count) {
  if (count < 0) return -1;
  uint32_t got = 0;
  if (NativeRead(handle, buffer, uint32_t(count), &got)) return int32_t(got);
  if (IsDevice() && count > kDeviceReadChunk) {
    if (NativeRead(handle, buffer, kDeviceReadChunk, &got)) return int32_t(got);
  }
  return -1;
}

int32_t DiskFile::Read(void* buffer, int32_t count) {
  int32_t got = ReadRaw(buffer, count);
  if (got == -1 && reportErrors) FailRead(name);
  return got;
}

uint8_t DiskFile::ReadByte() {
  uint8_t b = 0;
  Read(&b, 1);
  return b;
}

void DiskFile::Write(const void* buffer, uint32_t count) {
  if (count == 0) return;
  for (;;) {
    uint32_t written = 0;
    if (NativeWrite(handle, buffer, count, &written)) return;
    if (!reportErrors) return;
    if (!AskRetryWrite(name)) FailWrite(name);
    // Retry from where the failed write started.
    if (written > 0 && written < count) Seek(Tell() - int64_t(written), SeekBegin);
  }
}

bool DiskFile::SeekRaw(int64_t offset, int origin) {
  if (handle == kNoHandle) return true;
  if (offset < 0 && origin != SeekBegin) {
    // Relative moves backwards become absolute positions first.
    int64_t base = origin == SeekCurrent ? Tell() : Length();
    offset += base;
    origin = SeekBegin;
  }
  return NativeSeek(handle, offset, origin);
}

void DiskFile::Seek(int64_t offset, int origin) {
  if (!SeekRaw(offset, origin) && reportErrors) FailSeek(name);
}

int64_t DiskFile::Tell() {
  int64_t pos = 0;
  if (NativeTell(handle, &pos)) return pos;
  if (reportErrors) FailSeek(name);
  return -1;
}

int64_t DiskFile::Length() {
  FilePositionGuard guard(*this);
  Seek(0, SeekEnd);
  return Tell();
}

bool DiskFile::Truncate() { return NativeTruncate(handle); }

void DiskFile::Preallocate(int64_t length) {
  if (SeekRaw(length, SeekBegin)) {
    Truncate();
    Seek(0, SeekBegin);
  }
}

void DiskFile::SetTimes(const TimeStamp* modified, const TimeStamp* createdTime, const TimeStamp* accessed) {
  FileTime m, c, a;
  bool useM = modified != nullptr && modified->year != 0;
  bool useC = createdTime != nullptr && createdTime->year != 0;
  bool useA = accessed != nullptr && accessed->year != 0;
  if (useM) ToUtcFileTime(*modified, m);
  if (useC) ToUtcFileTime(*createdTime, c);
  if (useA) ToUtcFileTime(*accessed, a);
  NativeSetFileTimes(handle, useC ? &c : nullptr, useA ? &a : nullptr, useM ? &m : nullptr);
}

bool DiskFile::SetAttributes(uint32_t attributes) { return WriteAttributes(name, wideName, attributes); }

bool DiskFile::IsDevice() { return handle != kNoHandle && NativeIsDevice(handle); }

bool CloseAll() {
  g_closeAllDepth++;
  bool allDone = true;
  for (DiskFile*& slot : g_openFiles) {
    DiskFile* f = slot;
    if (f == nullptr) continue;
    f->reportErrors = false;
    bool done = f->created ? f->Delete() : f->Close();
    // An output whose deletion is not allowed is still closed, not left open.
    if (!done && f->IsOpen()) f->Close();
    if (done) {
      slot = nullptr;
    } else {
      allDone = false;
    }
  }
  g_closeAllDepth--;
  return allDone;
}

FilePositionGuard::FilePositionGuard(DiskFile& file)
    : file_(file), position_(file.Tell()), closeCount_(file.closeCount) {}

FilePositionGuard::~FilePositionGuard() {
  if (file_.closeCount == closeCount_) file_.Seek(position_, SeekBegin);
}
