// What the script does outside its settings on Windows: environment expansion, dialog
// captions and the proposed destination with its registry memory. The actions of
// "Delete", "Presetup", "Setup", "Shortcut" and the temporary folder are parsed but
// not carried out yet.
#include <windows.h>

#include <cstring>

#include "resources/resource_ids.h"
#include "sfx/path_proposal.h"
#include "sfx/script.h"
#include "sfx/settings.h"
#include "sfx/win32/sfx_module.h"
#include "ui/text_copy.h"

namespace {
const char kMemoryKey[] = "Software\\Zelmor SFX";

void ExpandValue(const char* value, char* out, size_t size) {
  DWORD n = ExpandEnvironmentStringsA(value, out, static_cast<DWORD>(size));
  // Too long once expanded: the value as written rather than a cut-off path.
  if (n == 0 || n > size) CopyText(out, size, value);
}

void SetCaption(void* window, const char* text) {
  if (window) SetWindowTextA(static_cast<HWND>(window), text);
}

// Replaces path by the folder remembered for it, when the script asks for that.
void RecallPath(char* path, size_t size) {
  if (!Settings().SavePath) return;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMemoryKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  char name[kPathBufferSize], value[kPathBufferSize];
  PathValueName(path, name, sizeof name);
  DWORD type = 0, bytes = sizeof value - 1;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) == ERROR_SUCCESS &&
      type == REG_SZ) {
    value[bytes < sizeof value ? bytes : sizeof value - 1] = 0;
    CopyText(path, size, value);
  }
  RegCloseKey(key);
}

void ProposePath(void* window, const char* value) {
  char programFiles[kPathBufferSize] = "";
  if (NeedsProgramFiles(value)) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
      DWORD type = 0, bytes = sizeof programFiles - 1;
      if (RegQueryValueExA(key, "ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(programFiles),
                           &bytes) != ERROR_SUCCESS)
        bytes = 0;
      programFiles[bytes < sizeof programFiles ? bytes : sizeof programFiles - 1] = 0;
      RegCloseKey(key);
    }
  }
  SfxSettings& s = Settings();
  char path[kPathBufferSize];
  ComposeProposedPath(value, programFiles, path, sizeof path);
  CopyText(s.DefaultPath, sizeof s.DefaultPath, path);
  RecallPath(path, sizeof path);
  HWND combo = GetDlgItem(static_cast<HWND>(window), IDC_DESTINATION);
  if (!combo) return;
  SetWindowTextA(combo, path);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.DefaultPath));
  if (strcmp(path, s.DefaultPath) != 0) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path));
}

const ScriptActions kModuleActions = {ExpandValue, SetCaption, ProposePath, nullptr,
                                      nullptr,     nullptr,    nullptr};
}  // namespace

void InstallScriptActions() { SetScriptActions(&kModuleActions); }

void RememberPath(const char* destination) {
  SfxSettings& s = Settings();
  if (!s.SavePath || !s.DefaultPath[0]) return;
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kMemoryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  char name[kPathBufferSize];
  PathValueName(s.DefaultPath, name, sizeof name);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(destination),
                 static_cast<DWORD>(strlen(destination) + 1));
  RegCloseKey(key);
}
