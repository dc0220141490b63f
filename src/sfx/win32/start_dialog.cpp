// The start dialog: the installer's main window, in which the whole run happens. It reads
// the script, shows the texts and the licence, offers the destination, and on Install
// (clicked, or automatic in silent modes) extracts and reports. Cancel only changes the
// run state; the work notices it at its next check.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <shlobj.h>

#include <cstring>

#include "platform/errors.h"
#include "platform/format_string.h"
#include "platform/file_system.h"
#include "resources/resource_ids.h"
#include "sfx/script.h"
#include "sfx/settings.h"
#include "sfx/win32/sfx_module.h"
#include "ui/form.h"
#include "ui/messages.h"
#include "ui/text_copy.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/html_view.h"
#include "ui/win32/win_state.h"

namespace {
// Swaps the template's information control for a read-only rich edit at the same place and with
// the same control id, so every later GetDlgItem(IDC_INFO_AREA) finds the new window.
// GetWindowRect gives screen coordinates; MapWindowPoints over the RECT's two points turns them
// into dialog client coordinates for CreateWindowExA.
void ReplaceInfoAreaWithRichEdit(HWND dlg) {
  HWND tmpl = GetDlgItem(dlg, IDC_INFO_AREA);
  if (!tmpl) return;
  RECT r;
  GetWindowRect(tmpl, &r);
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
  HWND rich = CreateWindowExA(
      0, "RichEdit", "",
      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE,
      r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, dlg,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_INFO_AREA)), TheWinRun().Instance, nullptr);
  if (!rich) return;  // the template's edit control serves instead
  // Placing the rich edit right behind the template in z-order gives it the template's slot in the
  // tab order once the template is destroyed.
  SetWindowPos(rich, tmpl, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER);
  DestroyWindow(tmpl);
  // A window made by CreateWindowExA does not take the dialog's font, so it is passed on;
  // EM_EXLIMITTEXT lifts the rich edit's default text limit so long licence or message texts fit.
  SendMessageA(rich, WM_SETFONT, SendMessageA(dlg, WM_GETFONT, 0, 0), 0);
  SendMessageA(rich, EM_EXLIMITTEXT, 0, 0x400000);
}

// Adds file-system completion to the destination field, but only on NT-family systems of major
// version 5 or later and only when shlwapi is already in the process. SHAutoComplete is looked up
// at run time, so the module neither imports nor loads it. It attaches to the combo itself when
// that is an EDIT, otherwise to the EDIT child inside it.
void OfferFolderCompletion(HWND dlg) {
  OSVERSIONINFOA version;
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion < 5)
    return;
  HMODULE shlwapi = GetModuleHandleA("shlwapi.dll");  // used only when already loaded
  if (!shlwapi) return;
  typedef HRESULT(WINAPI * AutoComplete)(HWND, DWORD);
  AutoComplete complete =
      reinterpret_cast<AutoComplete>(reinterpret_cast<void*>(GetProcAddress(shlwapi, "SHAutoComplete")));
  if (!complete) return;
  HWND combo = GetDlgItem(dlg, IDC_DESTINATION);
  char cls[16];
  HWND edit = (GetClassNameA(combo, cls, sizeof cls) && lstrcmpiA(cls, "EDIT") == 0)
                  ? combo
                  : FindWindowExA(combo, nullptr, "EDIT", nullptr);
  if (edit) complete(edit, 0x10 /* SHACF_FILESYS_ONLY */);
}

void ShowHelpText(HWND dlg) {
  char help[1024] = "";
  // Relies on TextHelp1 to TextHelp6 being consecutive ids; each text is preceded by a blank and
  // the whole is bounded by the 1024-byte buffer.
  for (int id = TextHelp1; id <= TextHelp6; id++) {
    AppendText(help, sizeof help, " ");
    AppendText(help, sizeof help, LoadText(id));
  }
  if (Settings().SilentLevel == 0) Display(StartView(), TheWinRun().Instance, GetDlgItem(dlg, IDC_INFO_AREA), help);
}

BOOL InitStartDialog(HWND dlg) {
  SfxRun& run = TheRun();
  WinRun& win = TheWinRun();
  SfxSettings& s = Settings();
  // The steps run in a fixed order: the current folder goes into the destination field before the
  // script is read, so the script passes can replace it with a proposed path.
  run.MainWindow = dlg;
  if (win.Icon) SendMessageA(dlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(win.Icon));
  if (win.Picture)
    SendDlgItemMessageA(dlg, IDC_START_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(win.Picture));
  ReplaceInfoAreaWithRichEdit(dlg);

  char folder[kPathBufferSize] = "";
  GetCurrentDirectoryA(sizeof folder, folder);
  SetDlgItemTextA(dlg, IDC_DESTINATION, folder);
  OfferFolderCompletion(dlg);

  // Reset before the Configure pass so the help text appears only when that pass leaves
  // MessageAreaUsed false.
  run.MessageAreaUsed = false;
  ReadScript(run.ModulePath);
  const char* script = run.ScriptLength > 0 ? run.ScriptText : nullptr;
  if (script) RunScriptPass(dlg, script, ScriptPass::Configure);
  if (!run.MessageAreaUsed) ShowHelpText(dlg);
  if (script) {
    RunScriptPass(dlg, script, ScriptPass::Show);
    // DialogText is shown once and freed; clearing the pointer keeps any later use from showing or
    // freeing it again.
    if (s.DialogText) {
      if (s.SilentLevel == 0) Display(StartView(), win.Instance, GetDlgItem(dlg, IDC_INFO_AREA), s.DialogText);
      FreeMemory(s.DialogText);
      s.DialogText = nullptr;
    }
    // Declining the licence ends the dialog with a break requested before any extraction; at
    // silent level 1 the licence is not asked.
    if (s.SilentLevel != 1 && ShowLicenseDialog(dlg) == 0) {
      SetRunState(RunState::BreakRequested);
      EndDialog(dlg, 1);
      return TRUE;
    }
    RunScriptPass(dlg, script, ScriptPass::Prepare);
  }
  // Level 2 locks only the destination; temp mode locks both the destination and the Browse
  // button.
  if (s.SilentLevel == 2) EnableWindow(GetDlgItem(dlg, IDC_DESTINATION), FALSE);
  if (s.TempMode) {
    EnableWindow(GetDlgItem(dlg, IDC_BROWSE), FALSE);
    EnableWindow(GetDlgItem(dlg, IDC_DESTINATION), FALSE);
  }
  // The automatic Install happens only while the run is still Running, so a break requested above
  // stops it. Posting queues it, so at level 2 the dialog appears first and the run shows in it.
  if (s.SilentLevel != 0 && GetRunState() == RunState::Running) {
    if (s.SilentLevel == 1)
      SendMessageA(dlg, WM_COMMAND, IDOK, 0);  // the whole run happens before the dialog shows
    else
      PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  }
  return TRUE;
}

// Also serves as Close: after a run with errors Finished is set and the button reads Close, so a
// second click only ends the dialog, marking the run Closed when FatalStop is set.
void Install(HWND dlg) {
  SfxRun& run = TheRun();
  char destination[kPathBufferSize] = "";
  GetDlgItemTextA(dlg, IDC_DESTINATION, destination, sizeof destination);
  if (run.Finished) {
    if (run.FatalStop) SetRunState(RunState::Closed);
    EndDialog(dlg, 1);
    return;
  }
  HWND area = GetDlgItem(dlg, IDC_INFO_AREA);
  // The area is cleared only when no error has been reported, so earlier error lines stay
  // readable.
  if (run.ErrorMessages == 0) {
    SendMessageA(area, EM_SETSEL, 0, -1);
    SendMessageA(area, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
  }
  SetFocus(area);

  // Whether the destination is usable is judged by SetCurrentDirectoryA, not by CreateFolders,
  // because extraction writes into the current folder. On failure the run records a warning exit
  // code, counts the error and ends with 0.
  CreateFolders(destination, nullptr, false);
  if (!SetCurrentDirectoryA(destination)) {
    char text[kMessageBufferSize + 64];
    FormatString(text, sizeof text, "\"%.1023s\"\n%s", destination, LoadText(TextFolderNotAccessible));
    MessageBoxA(dlg, text, LoadText(TextError), MB_ICONEXCLAMATION);
    RecordExitCode(ExitWarning);
    run.ErrorMessages++;
    EndDialog(dlg, 0);
    return;
  }
  // The destination is remembered only after it was accepted as the current folder.
  RememberPath(destination);
  // Extracting tells Cancel whether to request a break or close; the three controls stay disabled
  // until extraction and its passes return.
  run.Extracting = true;
  EnableWindow(GetDlgItem(dlg, IDC_BROWSE), FALSE);
  EnableWindow(GetDlgItem(dlg, IDC_DESTINATION), FALSE);
  EnableWindow(GetDlgItem(dlg, IDOK), FALSE);

  const char* script = run.ScriptLength > 0 ? run.ScriptText : nullptr;
  RunScriptPass(dlg, script, ScriptPass::BeforeExtract);
  RunScriptPass(dlg, script, ScriptPass::CleanDestination);
  ExtractAll(run.ModulePath);
  // Shortcuts only for an installation that was not broken off.
  if (!StopRequested()) RunScriptPass(dlg, script, ScriptPass::AfterExtract);
  EnableWindow(GetDlgItem(dlg, IDOK), TRUE);
  run.Extracting = false;

  // With errors the dialog stays open so the lines can be read; the summary follows the recorded
  // exit code: ExitCreate gives the create summary, ExitCrc the corrupt summary, anything else the
  // general one.
  if (run.ErrorMessages > 0) {
    run.Finished = true;
    SetDlgItemTextA(dlg, IDOK, LoadText(TextClose));
    int code = RecordedExitCode();
    int summary = code == ExitCreate ? TextCreateSummary : code == ExitCrc ? TextCorruptSummary : TextErrorsSummary;
    MessageBoxA(dlg, LoadText(summary), LoadText(TextError), MB_ICONEXCLAMATION);
  } else {
    EndDialog(dlg, 1);
  }
}

// While extracting, Cancel requests a break; the dialog also closes at once unless errors were
// already reported, in which case it stays open for the user to read them. Outside extraction it
// always closes with 0.
void Cancel(HWND dlg) {
  SfxRun& run = TheRun();
  if (run.Extracting) SetRunState(RunState::BreakRequested);
  if (!run.Extracting || run.ErrorMessages == 0) {
    SetRunState(RunState::Closed);
    EndDialog(dlg, 0);
  }
}

void Browse(HWND dlg) {
  char chosen[MAX_PATH] = "";
  BROWSEINFOA info;
  ZeroMemory(&info, sizeof info);
  info.hwndOwner = dlg;
  info.pszDisplayName = chosen;
  info.lpszTitle = LoadText(TextSelectFolder);
  info.ulFlags = BIF_RETURNONLYFSDIRS | 0x40 /* BIF_NEWDIALOGSTYLE */;
  // pszDisplayName receives only the folder's display name, so the full path comes from
  // SHGetPathFromIDListA; a cancelled picker leaves the field unchanged.
  LPITEMIDLIST list = SHBrowseForFolderA(&info);
  if (!list) return;
  char path[MAX_PATH];
  if (SHGetPathFromIDListA(list, path)) SetDlgItemTextA(dlg, IDC_DESTINATION, path);
  // The ID list is freed whether or not it converted to a path.
  CoTaskMemFree(list);
}
}  // namespace

INT_PTR CALLBACK StartDialog(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    // Returning TRUE from WM_INITDIALOG lets the system set the default focus; unhandled messages
    // return FALSE for default processing.
    case WM_INITDIALOG:
      return InitStartDialog(dlg);
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          Install(dlg);
          return TRUE;
        case IDCANCEL:
          Cancel(dlg);
          return TRUE;
        case IDC_BROWSE:
          Browse(dlg);
          return TRUE;
      }
      break;
  }
  return FALSE;
}
