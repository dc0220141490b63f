// Windows-only parts of the run record: the module instance and its icon and picture.
#pragma once

#include <windows.h>

#include "ui/run_state.h"

struct WinRun {
  HINSTANCE Instance;
  HICON Icon;
  HBITMAP Picture;  // null when the module has no picture
};

WinRun& TheWinRun();
inline HWND MainWindow() { return static_cast<HWND>(TheRun().MainWindow); }
