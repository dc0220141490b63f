// Text display: shows the start and licence texts through the plain-text fallback (the
// text, as HTML when it is not already, reduced to plain text in the placeholder).
#include "ui/win32/html_view.h"

#include <commctrl.h>
#include <ole2.h>

#include <cstring>

#include "platform/errors.h"
#include "ui/html_text.h"

namespace {
HtmlView g_startView;
HtmlView g_licenseView;
}  // namespace

HtmlView& StartView() { return g_startView; }
HtmlView& LicenseView() { return g_licenseView; }

void RemoveWindow(HtmlView& view) {
  if (view.window) DestroyWindow(view.window);
  view.window = nullptr;
}

void Shutdown(HtmlView& view) {
  if (view.oleStarted) OleUninitialize();
  view.oleStarted = false;
}

void Display(HtmlView& view, HINSTANCE instance, HWND placeholder, const char* text) {
  if (!view.oleStarted) {
    // The folder chooser's new style needs OLE on this thread as well.
    OleInitialize(nullptr);
    InitCommonControls();
    view.oleStarted = true;
  }
  view.instance = instance;
  view.loaded = false;
  RemoveWindow(view);
  if (!placeholder || !text) return;
  ShowWindow(placeholder, SW_SHOW);
  size_t len = strlen(text);
  size_t capacity = len * 6 + 256;
  char* page = static_cast<char*>(AllocOrFail(capacity));
  memcpy(page, text, len + 1);
  if (!LooksLikeHtml(page)) PlainToHtml(page, capacity);
  char* plain = static_cast<char*>(AllocOrFail(strlen(page) + 1));
  HtmlToPlain(page, plain);
  SetWindowTextA(placeholder, plain);
  FreeMemory(plain);
  FreeMemory(page);
}
