// Win32 form of the prompts: the password, next-volume, replace and rename dialogs and the
// open-file chooser. Each is modal and owned by the start dialog; the run-wide answers
// are kept by the portable prompt code.
#include <windows.h>
#include <commdlg.h>
#include <cderr.h>
#include <shellapi.h>

#include <cstring>

#include "platform/format_string.h"
#include "platform/paths.h"
#include "resources/resource_ids.h"
#include "ui/form.h"
#include "ui/messages.h"
#include "ui/prompts.h"
#include "ui/text_copy.h"
#include "ui/win32/dialogs.h"
#include "ui/win32/win_state.h"

namespace {
struct TextRequest {
  const char* shown;
  char* buffer;
  size_t size;
};

struct ReplaceRequest {
  const char* name;
  uint64_t newSize;
  uint32_t newDosTime;
};

void FormatInto(char* buf, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatStringV(buf, size, format, args);
  va_end(args);
}

INT_PTR Run(const char* dialog, DLGPROC proc, void* request) {
  return DialogBoxParamA(TheWinRun().Instance, dialog, MainWindow(), proc,
                         reinterpret_cast<LPARAM>(request));
}

INT_PTR CALLBACK PasswordProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  TextRequest* req = reinterpret_cast<TextRequest*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      req = reinterpret_cast<TextRequest*>(lp);
      SetDlgItemTextA(dlg, IDC_PASSWORD_NAME, req->shown);
      SendDlgItemMessageA(dlg, IDC_PASSWORD, EM_LIMITTEXT, kPasswordBufferSize - 1, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        GetDlgItemTextA(dlg, IDC_PASSWORD, req->buffer, static_cast<int>(req->size));
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK NextVolumeProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  TextRequest* req = reinterpret_cast<TextRequest*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      req = reinterpret_cast<TextRequest*>(lp);
      SetDlgItemTextA(dlg, IDC_VOLUME_NAME, req->buffer);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          GetDlgItemTextA(dlg, IDC_VOLUME_NAME, req->buffer, static_cast<int>(req->size));
          EndDialog(dlg, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, 0);
          return TRUE;
        case IDC_VOLUME_BROWSE: {
          char path[kPathBufferSize];
          CopyText(path, sizeof path, req->buffer);
          char pattern[kPathBufferSize];
          CopyText(pattern, sizeof pattern, NameStart(req->buffer));
          if (ChooseFile(dlg, LoadText(TextNextVolume), path, pattern))
            SetDlgItemTextA(dlg, IDC_VOLUME_NAME, path);
          return TRUE;
        }
      }
      break;
  }
  return FALSE;
}

void ShowTime(HWND dlg, int id, const FILETIME& localTime) {
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&localTime, &st)) return;
  char date[64], time[64], line[256];
  if (!GetDateFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, date, sizeof date)) date[0] = 0;
  if (!GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, time, sizeof time)) time[0] = 0;
  FormatInto(line, sizeof line, "%s %s %s", LoadText(TextModifiedOn), date, time);
  SetDlgItemTextA(dlg, id, line);
}

void ShowSize(HWND dlg, int id, uint64_t size) {
  char number[kNumberBufferSize], line[128];
  FormatNumber(static_cast<int64_t>(size), number, sizeof number);
  FormatInto(line, sizeof line, "%s %s", number, LoadText(TextBytes));
  SetDlgItemTextA(dlg, id, line);
}

void InitReplace(HWND dlg, const ReplaceRequest& req) {
  char name[kPathBufferSize];
  CopyText(name, sizeof name, req.name);
  for (char* p = name; *p; p = CharNextA(p))
    if (*p == '/') *p = '\\';
  SetDlgItemTextA(dlg, IDC_REPLACE_NAME, name);

  SHFILEINFOA info;
  ZeroMemory(&info, sizeof info);
  if (SHGetFileInfoA(name, 0, &info, sizeof info, SHGFI_ICON) && info.hIcon) {
    SendDlgItemMessageA(dlg, IDC_OLD_ICON, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);
    SendDlgItemMessageA(dlg, IDC_NEW_ICON, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);
  }

  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(name, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  FindClose(find);
  bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  FILETIME local;
  if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &local)) ShowTime(dlg, IDC_OLD_DATE, local);
  if (!folder)
    ShowSize(dlg, IDC_OLD_SIZE, (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow);

  // The archive's time is local time already.
  FILETIME newTime;
  if (DosDateTimeToFileTime(HIWORD(req.newDosTime), LOWORD(req.newDosTime), &newTime))
    ShowTime(dlg, IDC_NEW_DATE, newTime);
  if (!folder || req.newSize != 0) ShowSize(dlg, IDC_NEW_SIZE, req.newSize);
}

INT_PTR CALLBACK ReplaceProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  static const struct {
    int id;
    INT_PTR answer;
  } kAnswers[] = {{IDC_REPLACE_YES, 1}, {IDC_REPLACE_NO, 2},           {IDC_REPLACE_YES_ALL, 3}, {IDC_REPLACE_RENAME, 4},
                  {IDC_CANCEL_REPLACE, 5}, {IDCANCEL, 5}, {IDC_REPLACE_NO_ALL, 6}};
  switch (msg) {
    case WM_INITDIALOG:
      InitReplace(dlg, *reinterpret_cast<ReplaceRequest*>(lp));
      return TRUE;
    case WM_COMMAND:
      for (const auto& a : kAnswers) {
        if (LOWORD(wp) != a.id) continue;
        HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(dlg, IDC_OLD_ICON, STM_GETICON, 0, 0));
        if (icon) DestroyIcon(icon);
        EndDialog(dlg, a.answer);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK RenameProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  TextRequest* req = reinterpret_cast<TextRequest*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      req = reinterpret_cast<TextRequest*>(lp);
      SetDlgItemTextA(dlg, IDC_OLD_NAME, req->buffer);
      SetDlgItemTextA(dlg, IDC_NEW_NAME, req->buffer);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        // The whole buffer: a long new name is kept, not cut short.
        GetDlgItemTextA(dlg, IDC_NEW_NAME, req->buffer, static_cast<int>(req->size));
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}
}  // namespace

bool PromptPassword(const char* itemName, char* out, size_t outSize) {
  TextRequest req = {itemName, out, outSize};
  return Run("GETPASSWORD1", PasswordProc, &req) == 1;
}

int PromptNextVolume(char* name, size_t nameSize) {
  TextRequest req = {name, name, nameSize};
  return Run("ASKNEXTVOL", NextVolumeProc, &req) == 1 ? 1 : 0;
}

int PromptReplace(const char* name, uint64_t newSize, uint32_t newDosTime) {
  ReplaceRequest req = {name, newSize, newDosTime};
  INT_PTR answer = Run("REPLACEFILEDLG", ReplaceProc, &req);
  return answer >= 1 && answer <= 6 ? static_cast<int>(answer) : -1;
}

bool PromptRename(char* name, size_t nameSize) {
  char edited[kPathBufferSize];
  CopyText(edited, sizeof edited, name);
  TextRequest req = {edited, edited, sizeof edited};
  if (Run("RENAMEDLG", RenameProc, &req) != 1) return false;
  CopyText(name, nameSize, edited);
  return true;
}

void ClearAttributesForReplace(const char* name) { SetFileAttributesA(name, 0); }

bool ChooseFile(HWND owner, const char* title, char* path, const char* pattern) {
  char filter[kPathBufferSize * 2 + 64];
  size_t n = 0;
  auto add = [&](const char* text) {
    size_t len = strlen(text);
    if (n + len + 2 >= sizeof filter) return;
    memcpy(filter + n, text, len + 1);
    n += len + 1;
  };
  if (pattern && *pattern) {
    add(pattern);
    add(pattern);
  }
  add(LoadText(TextAllFiles));
  add("*");
  filter[n] = 0;

  char folder[kPathBufferSize] = "";
  if (NameStart(path) == path) GetCurrentDirectoryA(sizeof folder, folder);
  for (int attempt = 0; attempt < 2; attempt++) {
    OPENFILENAMEA ofn;
    ZeroMemory(&ofn, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = TheWinRun().Instance;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = path;
    ofn.nMaxFile = kPathBufferSize;
    ofn.lpstrTitle = title;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
    if (GetOpenFileNameA(&ofn)) return true;
    if (CommDlgExtendedError() != FNERR_INVALIDFILENAME) return false;
    path[0] = 0;  // not a valid name: offer the chooser once more, empty
  }
  return false;
}
