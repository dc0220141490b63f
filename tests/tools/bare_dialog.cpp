// A bare dialog program: the yardstick for the installer's start-up time under Wine (the
// time until a dialog is visible). Shows an empty dialog captioned "Bare dialog" until it
// is closed.
#include <windows.h>

#include <cstring>

namespace {
INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}
}  // namespace

int main() {
  // An in-memory template: DLGTEMPLATE, no menu, default class, caption.
  alignas(4) WORD buf[64] = {};
  DLGTEMPLATE* t = reinterpret_cast<DLGTEMPLATE*>(buf);
  t->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER;
  t->cx = 200;
  t->cy = 100;
  WORD* p = reinterpret_cast<WORD*>(t + 1);
  *p++ = 0;  // menu
  *p++ = 0;  // class
  const wchar_t caption[] = L"Bare dialog";
  memcpy(p, caption, sizeof caption);
  return static_cast<int>(DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t, nullptr, Proc, 0));
}
