// The licence dialog: runs the script's licence pass and shows its text; Accept or Decline
// (Escape and the close box decline). Without a licence in the script it closes unseen.
#include <windows.h>
#include <richedit.h>

#include "platform/errors.h"
#include "resources/resource_ids.h"
#include "sfx/script.h"
#include "sfx/settings.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/html_view.h"
#include "ui/win32/win_state.h"

namespace {
INT_PTR CALLBACK LicenseProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      WinRun& win = TheWinRun();
      if (win.Picture)
        SendDlgItemMessageA(dlg, IDC_LICENSE_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                            reinterpret_cast<LPARAM>(win.Picture));
      SendDlgItemMessageA(dlg, IDC_LICENSE_TEXT, EM_EXLIMITTEXT, 0, 65536);
      SendDlgItemMessageA(dlg, IDC_LICENSE_TEXT, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_BTNFACE));
      RunScriptPass(dlg, TheRun().ScriptText, ScriptPass::LicenseText);
      SfxSettings& s = Settings();
      if (!s.LicenseContent) {
        EndDialog(dlg, 1);
        return TRUE;
      }
      Display(LicenseView(), win.Instance, GetDlgItem(dlg, IDC_LICENSE_TEXT), s.LicenseContent);
      FreeMemory(s.LicenseContent);
      s.LicenseContent = nullptr;
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, LOWORD(wp) == IDOK ? 1 : 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}
}  // namespace

INT_PTR ShowLicenseDialog(HWND owner) {
  return DialogBoxParamA(TheWinRun().Instance, "LICENSEDLG", owner, LicenseProc, 0);
}
