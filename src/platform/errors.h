// The process-wide error state: the recorded exit code, its merge rule, and the one way a
// run ends early. Failures are never thrown: a part records a code and carries on, or
// calls EndRun (or a Fail* built on it), which closes every file, deletes unfinished
// outputs, runs the finishing step and ends the process.
#pragma once

#include <cstddef>

// Process exit codes. 4 and 7 are not used.
enum ExitCode : int {
  ExitSuccess = 0,     // nothing recorded
  ExitWarning = 1,     // something skipped, the run went on
  ExitFatal = 2,       // archive unreadable; read, close or seek failed
  ExitCrc = 3,         // header or data checksum mismatch
  ExitWrite = 5,       // writing an output failed and the user chose Cancel
  ExitOpen = 6,        // a volume could not be opened
  ExitMemory = 8,      // an allocation failed
  ExitCreate = 9,      // an output file or folder could not be created
  ExitUserBreak = 255  // the user cancelled
};

// Merges a code into the recorded one: 1 and 255 only while nothing is recorded, 2 only
// over 0 or 1, every other code always replaces.
void RecordExitCode(int code);
// The code recorded so far.
int RecordedExitCode();
// Back to 0; called once by the start-up initialisation (and by tests).
void ResetExitCode();

// The run's finishing step, run by EndRun after every file is closed and before the
// process ends (the module lets the user read the messages there). A test may install a
// hook that does not return (e.g. longjmp) to observe the code instead of the exit.
typedef void (*RunEndHook)(int code);
// Installs the hook and returns the previous one (null: none).
RunEndHook SetRunEndHook(RunEndHook hook);

// Records the code, closes every open file (deleting created outputs still open), runs
// the finishing step and ends the process with `code` itself (not the merged value).
[[noreturn]] void EndRun(int code);

// Fatal failures. The names are shown as arguments, never as formats.
[[noreturn]] void FailMemory();                  // message 107, exit code 8
[[noreturn]] void FailRead(const char* name);    // message 117, exit code 2
[[noreturn]] void FailWrite(const char* name);   // message 116, exit code 5
[[noreturn]] void FailClose(const char* name);   // message 118, exit code 2
[[noreturn]] void FailSeek(const char* name);    // message 516 (no text), exit code 2

// Retry or Cancel after a failed write (message 116); true for Retry. Asked in silent runs
// too. Keeps the system's last-error value.
bool AskRetryWrite(const char* name);

// "Cannot open %s" / "Cannot create %s" with the file name; record nothing. The archive
// name is accepted for the callers' convenience and not shown.
void ShowOpenError(const char* archiveName, const char* name);
void ShowCreateError(const char* archiveName, const char* name);

// Memory from the process heap; a failed allocation of a non-zero size ends the run with
// FailMemory, so the result is never null for size > 0. ReallocOrFail keeps the old block
// on failure (the run ends anyway). FreeMemory accepts null.
void* AllocOrFail(size_t size);
void* ReallocOrFail(void* block, size_t size);
void FreeMemory(void* block);
