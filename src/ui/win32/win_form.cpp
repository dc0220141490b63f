// Win32 form of messages and progress: string-table texts from the module, lines into the
// start dialog's information area (error lines bold dark red), the progress bar and the
// one-message pump that keeps the dialog alive during long work.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>

#include "resources/resource_ids.h"
#include "ui/form.h"
#include "ui/messages.h"
#include "ui/text_copy.h"
#include "ui/win32/html_view.h"
#include "ui/win32/win_state.h"

namespace {
WinRun g_winRun;
}

WinRun& TheWinRun() { return g_winRun; }

// Leaves buf an empty string when the id has no text; LoadStringA cuts a longer text to size - 1
// characters.
void LoadRawText(int id, char* buf, size_t size) {
  if (size == 0) return;
  buf[0] = 0;
  if (LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), buf, static_cast<int>(size)) <= 0)
    buf[0] = 0;
}

unsigned long SaveLastError() { return GetLastError(); }
void RestoreLastError(unsigned long value) { SetLastError(value); }

void ShowProgressPercent(unsigned percent) {
  HWND dialog = MainWindow();
  if (dialog) SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETPOS, percent, 0);
}

void PumpOneMessage() {
  MSG msg;
  // Peeking first lets an empty queue return at once instead of blocking in GetMessageA; WM_QUIT
  // or an error is not dispatched.
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

char ThousandsSeparator() {
  static char separator[8];
  static bool read;
  // Read from the locale once per process; a failed read gives ','. Only the first character is
  // returned.
  if (!read) {
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof separator) <= 0)
      separator[0] = ',';
    read = true;
  }
  return separator[0];
}

void AppendLine(bool error, const char* text) {
  HWND dialog = MainWindow();
  if (!dialog) return;
  HWND area = GetDlgItem(dialog, IDC_INFO_AREA);
  if (!area) return;
  SfxRun& run = TheRun();
  // The first line takes over the area: the start view's window is removed and any text already in
  // the area is cleared.
  if (!run.MessageAreaUsed) {
    RemoveWindow(StartView());
    ShowWindow(area, SW_SHOW);
    SendMessageA(area, EM_SETSEL, 0, -1);
    SendMessageA(area, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
    run.MessageAreaUsed = true;
  }
  // A selection start past any text length puts the caret at the end, so each line is appended.
  SendMessageA(area, EM_SETSEL, 100000000, 100000000);
  CHARFORMATA format;
  ZeroMemory(&format, sizeof format);
  format.cbSize = sizeof format;
  SendMessageA(area, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  // Normal lines change only the bold flag, taken from the default format; error lines add bold
  // and dark red.
  format.dwMask = CFM_BOLD;
  if (error) {
    format.dwEffects &= ~CFE_AUTOCOLOR;
    format.dwEffects |= CFE_BOLD;
    format.crTextColor = RGB(160, 0, 0);
    format.dwMask |= CFM_COLOR;
  }
  SendMessageA(area, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  SendMessageA(area, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
  SendMessageA(area, EM_SETSEL, 100000000, 100000000);
  // Bold and colour are reset on the empty selection after an error line, so the line break and
  // later lines are plain.
  if (error) {
    format.dwEffects |= CFE_AUTOCOLOR;
    format.dwEffects &= ~CFE_BOLD;
    SendMessageA(area, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  }
  SendMessageA(area, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("\r\n"));
}
