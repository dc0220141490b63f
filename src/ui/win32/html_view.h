// The text display of the start and licence dialogs. Texts are shown in place of a
// placeholder control; where no browser can be embedded the text is reduced to plain text
// and put into the placeholder itself.
#pragma once

#include <windows.h>

struct HtmlView {
  HINSTANCE instance;
  HWND window;      // the view's own child window, when it has one
  void* site;
  void* browser;
  const char* text;  // borrowed while the window is created
  bool oleStarted;
  bool loaded;
};

HtmlView& StartView();
HtmlView& LicenseView();

// Shows text over the placeholder; the text stays owned by the caller.
void Display(HtmlView& view, HINSTANCE instance, HWND placeholder, const char* text);
// Destroys the view's window (the placeholder's own text stays).
void RemoveWindow(HtmlView& view);
void Shutdown(HtmlView& view);
