// Entry of the installer module: reads the command line, publishes "sfxname", loads the
// user-interface libraries from the system folder only, runs the start dialog (inside
// which the whole installation happens), then the "Setup" pass, and ends the process
// with the run's exit code. A fatal error anywhere comes back through
// FinishAfterFatalError, which lets the user read what happened before the process ends.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "platform/charsets.h"
#include "platform/errors.h"
#include "sfx/command_line.h"
#include "sfx/script.h"
#include "sfx/settings.h"
#include "sfx/win32/sfx_module.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/win32/html_view.h"
#include "ui/win32/win_state.h"

namespace {
const DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

// From now on the process loads libraries from the system folder only, so a DLL planted
// beside a downloaded installer is never picked up (where the system supports it).
void RestrictLibrarySearch() {
  typedef BOOL(WINAPI * SetDirs)(DWORD);
  SetDirs set = reinterpret_cast<SetDirs>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetDefaultDllDirectories")));
  if (set) set(kSearchSystem32);
}

// Waits for the user to close the dialog after a fatal error, without spinning.
void WaitForClose() {
  MSG msg;
  while (GetRunState() != RunState::Closed && IsWindow(MainWindow())) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) WaitMessage();
    PumpOneMessage();
  }
}

void FinishAfterFatalError(int) {
  WipeRunPassword();  // the run is over: no password outlives it, not even on this path
  SfxRun& run = TheRun();
  HWND dlg = MainWindow();
  run.Finished = true;
  if (dlg) {
    SetDlgItemTextA(dlg, IDOK, LoadText(TextClose));
    EnableWindow(GetDlgItem(dlg, IDOK), TRUE);  // a "Close" button the user can press
  }
  run.Extracting = false;
  run.FatalStop = true;
  if (dlg) {
    ShowWindow(dlg, SW_SHOWNORMAL);
    if (run.ScriptLength == 0 && !run.MessageAreaUsed) SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    WaitForClose();
  }
}
}  // namespace

HMODULE LoadSystemLibrary(const char* name) {
  HMODULE module = LoadLibraryExA(name, nullptr, kSearchSystem32);
  if (module) return module;
  // Systems without the search flag: the full path of the system folder's copy.
  char path[MAX_PATH + 32];
  UINT n = GetSystemDirectoryA(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  lstrcatA(path, "\\");
  lstrcatA(path, name);
  return LoadLibraryA(path);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  RestrictLibrarySearch();
  InitDbcsTable();
  SfxRun& run = TheRun();
  SfxSettings& settings = Settings();
  WinRun& win = TheWinRun();

  if (ParseCommandLine(GetCommandLineA(), run.CommandTail, sizeof run.CommandTail)) {
    settings.SilentLevel = 1;
    settings.SilentFromCommandLine = true;
  }
  DWORD n = GetModuleFileNameA(nullptr, run.ModulePath, sizeof run.ModulePath);
  if (n >= sizeof run.ModulePath) run.ModulePath[sizeof run.ModulePath - 1] = 0;
  SetEnvironmentVariableA("sfxname", run.ModulePath);

  win.Instance = instance;
  win.Icon = LoadIconA(instance, MAKEINTRESOURCEA(100));
  win.Picture = LoadBitmapA(instance, MAKEINTRESOURCEA(101));

  HMODULE richEdit1 = LoadSystemLibrary("riched32.dll");
  HMODULE richEdit2 = LoadSystemLibrary("riched20.dll");
  InitCommonControls();
  if (HMODULE controls = LoadSystemLibrary("comctl32.dll")) {
    typedef BOOL(WINAPI * InitEx)(const INITCOMMONCONTROLSEX*);
    InitEx init = reinterpret_cast<InitEx>(reinterpret_cast<void*>(GetProcAddress(controls, "InitCommonControlsEx")));
    if (init) {
      INITCOMMONCONTROLSEX classes = {sizeof classes, 0x7FF};
      init(&classes);
    }
    FreeLibrary(controls);
  }

  InstallScriptActions();
  SetRunEndHook(FinishAfterFatalError);
  StartView() = HtmlView{};
  LicenseView() = HtmlView{};

  DialogBoxParamA(instance, "STARTDLG", nullptr, StartDialog, 0);
  run.MainWindow = nullptr;

  if (GetRunState() == RunState::Running && run.ErrorMessages == 0)
    RunScriptPass(nullptr, run.ScriptLength > 0 ? run.ScriptText : nullptr, ScriptPass::Finish);
  Shutdown(StartView());
  Shutdown(LicenseView());
  if (richEdit1) FreeLibrary(richEdit1);
  if (richEdit2) FreeLibrary(richEdit2);
  WipeRunPassword();
  if (run.ScriptLength > 0) FreeMemory(run.ScriptText);
  run.ScriptText = nullptr;
  if (win.Icon) DestroyIcon(win.Icon);
  if (win.Picture) DeleteObject(win.Picture);
  if (RecordedExitCode() == 0 && GetRunState() != RunState::Running) RecordExitCode(ExitUserBreak);
  SetRunState(RunState::Closed);
  ExitProcess(static_cast<UINT>(RecordedExitCode()));
  return RecordedExitCode();
}
