// Dialogs of the ui that the start dialog opens itself.
#pragma once

#include <windows.h>

// The licence dialog: 1 accepted (or no licence in the script), 0 declined.
INT_PTR ShowLicenseDialog(HWND owner);
// The open-file chooser: true when a file was chosen into path (1024 bytes).
bool ChooseFile(HWND owner, const char* title, char* path, const char* pattern);
