// Operations of the installer module shared by its entry, start dialog and script actions.
#pragma once

#include <windows.h>

// Reads the archive comment of the module into the run record (ScriptText/ScriptLength).
void ReadScript(const char* modulePath);
// Extracts the whole archive into the current folder.
void ExtractAll(const char* modulePath);
// The start dialog procedure.
INT_PTR CALLBACK StartDialog(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Remembers the destination chosen for the script's proposed folder (when "SavePath").
void RememberPath(const char* destination);
// Installs the script actions of the module.
void InstallScriptActions();
// Loads a system library from the system folder only, never from beside the installer.
HMODULE LoadSystemLibrary(const char* name);
