// The process-wide run record shared by the installer's dialogs and the archive code. The
// work never blocks on the user: a cancel only changes RunState, and every long loop checks
// it (StopRequested) at its next step and ends the run as a user break.
#pragma once

#include <cstddef>

enum class RunState : int { Running = 0, BreakRequested = 1, Closed = 2 };

constexpr size_t kPathBufferSize = 1024;  // names and paths: at most 1023 characters

struct SfxRun {
  char ModulePath[kPathBufferSize];   // the program's own file (the archive)
  char CommandTail[kPathBufferSize];  // from the first " /" of the command line on, or empty
  RunState State;
  bool Extracting;       // the start dialog is inside its Install step
  bool Finished;         // the start dialog shows its final "Close" state
  bool FatalStop;        // the run was ended by a fatal error
  int ErrorMessages;     // error lines shown so far
  bool MessageAreaUsed;  // the information area has received a line
  void* MainWindow;      // the start dialog while it exists (a window handle), else null
  char* ScriptText;      // owned NUL-terminated copy of the archive comment, or null
  size_t ScriptLength;   // 0: no script
};

// The one run record of the process (zero-initialised, State == Running).
SfxRun& TheRun();

inline RunState GetRunState() { return TheRun().State; }
inline void SetRunState(RunState state) { TheRun().State = state; }
// True once the user cancelled or the dialog is gone: all work should stop.
inline bool StopRequested() { return TheRun().State != RunState::Running; }
