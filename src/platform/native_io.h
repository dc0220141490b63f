// The few system primitives that differ between the Windows form (win32/) and the host
// form (posix/). The portable code above them (DiskFile, the helpers, the error state)
// holds the policy; these only talk to the system. Internal to the platform layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base.h"

// Open an existing file (read, plus write with `update`; others may read, and also write
// with `shareWrite`) / create or truncate one for writing. kNoHandle on failure.
FileHandle NativeOpen(const char* name, const wchar16* wide, bool update, bool shareWrite);
FileHandle NativeCreate(const char* name, const wchar16* wide);
bool NativeClose(FileHandle h);
// One system call each. *done gets the bytes moved, also on failure (a partial write).
bool NativeRead(FileHandle h, void* buffer, uint32_t count, uint32_t* done);
bool NativeWrite(FileHandle h, const void* buffer, uint32_t count, uint32_t* done);
// Moves the position; false only when the system reports a failure.
bool NativeSeek(FileHandle h, int64_t offset, int origin);
bool NativeTell(FileHandle h, int64_t* position);
bool NativeTruncate(FileHandle h);
// A character device or a pipe.
bool NativeIsDevice(FileHandle h);
// Null times are left alone.
bool NativeSetFileTimes(FileHandle h, const FileTime* creation, const FileTime* access, const FileTime* write);
// Ends the process with the code; never returns.
[[noreturn]] void NativeExitProcess(int code);
// Whether CreateFolders splits at '/' as well as at '\\' (the host's own separator).
bool NativeSplitsAtSlash();

// A message text with the name put in place of its "%s" ("%%" gives '%'); any other
// directive is copied as it stands, so a translated text can never read missing arguments.
void FormatNameMessage(char* out, size_t size, const char* format, const char* name);
