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
// The password, next-volume and rename prompts are one kind of dialog: a text to show and
// one line to ask for. They differ only in their controls.
struct TextRequest {
  char* buffer;        // the line: OK stores the edit control's text here
  size_t size;
  int editId;          // the edit control
  bool editStartsFilled;  // the edit control starts with `buffer`
  int shownId;         // a control showing `shown` (0: none)
  const char* shown;
  int editLimit;       // most characters to type (0: the control's own limit)
  bool browse;         // IDC_VOLUME_BROWSE chooses a file for the line
};

struct ReplaceRequest {
  const char* name;
  uint64_t newSize;
  uint32_t newDosTime;
};

// Modal and owned by the start dialog; request reaches the dialog procedure as WM_INITDIALOG's
// lParam. The result is the EndDialog value, or -1 when the dialog cannot be created.
INT_PTR Run(const char* dialog, DLGPROC proc, void* request) {
  return DialogBoxParamA(TheWinRun().Instance, dialog, MainWindow(), proc,
                         reinterpret_cast<LPARAM>(request));
}

// Works on copies. The chooser starts at the current line and filters on the line's NameStart
// part. Only a chosen file replaces the edit text; buffer itself is written later, by OK.
void BrowseForLine(HWND dlg, TextRequest& req) {
  char path[kPathBufferSize];
  CopyText(path, sizeof path, req.buffer);
  char pattern[kPathBufferSize];
  CopyText(pattern, sizeof pattern, NameStart(req.buffer));
  if (ChooseFile(dlg, LoadText(TextNextVolume), path, pattern)) SetDlgItemTextA(dlg, req.editId, path);
}

INT_PTR CALLBACK TextProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // DWLP_USER stays zero until WM_INITDIALOG stores the request, so req is null for any earlier
  // message; only the two cases below read it.
  TextRequest* req = reinterpret_cast<TextRequest*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      req = reinterpret_cast<TextRequest*>(lp);
      if (req->shownId != 0) SetDlgItemTextA(dlg, req->shownId, req->shown);
      if (req->editStartsFilled) SetDlgItemTextA(dlg, req->editId, req->buffer);
      // The password prompt passes kPasswordBufferSize - 1, i.e. 127, so a typed password fits in
      // kPasswordBufferSize bytes with its terminator.
      if (req->editLimit != 0) SendDlgItemMessageA(dlg, req->editId, EM_LIMITTEXT, WPARAM(req->editLimit), 0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
          // The whole buffer: a long line is kept, not cut short.
          GetDlgItemTextA(dlg, req->editId, req->buffer, static_cast<int>(req->size));
          EndDialog(dlg, 1);
          return TRUE;
        // Cancel and the close box both end with 0, which every caller treats as no answer.
        case IDCANCEL:
          EndDialog(dlg, 0);
          return TRUE;
        case IDC_VOLUME_BROWSE:  // the same id is an edit control in other prompts
          if (!req->browse) break;
          BrowseForLine(dlg, *req);
          return TRUE;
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
  FormatString(line, sizeof line, "%s %s %s", LoadText(TextModifiedOn), date, time);
  SetDlgItemTextA(dlg, id, line);
}

void ShowSize(HWND dlg, int id, uint64_t size) {
  char number[kNumberBufferSize], line[128];
  FormatNumber(static_cast<int64_t>(size), number, sizeof number);
  FormatString(line, sizeof line, "%s %s", number, LoadText(TextBytes));
  SetDlgItemTextA(dlg, id, line);
}

void InitReplace(HWND dlg, const ReplaceRequest& req) {
  char name[kPathBufferSize];
  // Backslashes for display and for the shell and find calls below; CharNextA steps by characters
  // of the ANSI code page, not by bytes.
  CopyText(name, sizeof name, req.name);
  for (char* p = name; *p; p = CharNextA(p))
    if (*p == '/') *p = '\\';
  SetDlgItemTextA(dlg, IDC_REPLACE_NAME, name);

  SHFILEINFOA info;
  ZeroMemory(&info, sizeof info);
  // One shell icon serves both sides, as both name the same path; ReplaceProc destroys it once,
  // through IDC_OLD_ICON, when the dialog ends.
  if (SHGetFileInfoA(name, 0, &info, sizeof info, SHGFI_ICON) && info.hIcon) {
    SendDlgItemMessageA(dlg, IDC_OLD_ICON, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);
    SendDlgItemMessageA(dlg, IDC_NEW_ICON, STM_SETICON, reinterpret_cast<WPARAM>(info.hIcon), 0);
  }

  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(name, &found);
  // No file under the name: the function ends here, so neither the old nor the new side gets its
  // date or size.
  if (find == INVALID_HANDLE_VALUE) return;
  FindClose(find);
  // For a folder the old size is hidden, and the new size is shown only when it is nonzero.
  bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  FILETIME local;
  if (FileTimeToLocalFileTime(&found.ftLastWriteTime, &local)) ShowTime(dlg, IDC_OLD_DATE, local);
  // The size joins the two 32-bit halves: high 1 and low 5 give 4,294,967,301 bytes.
  if (!folder)
    ShowSize(dlg, IDC_OLD_SIZE, (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow);

  // The archive's time is local time already.
  FILETIME newTime;
  // The high word is the DOS date and the low word the DOS time, the order DosDateTimeToFileTime
  // takes them in.
  if (DosDateTimeToFileTime(HIWORD(req.newDosTime), LOWORD(req.newDosTime), &newTime))
    ShowTime(dlg, IDC_NEW_DATE, newTime);
  if (!folder || req.newSize != 0) ShowSize(dlg, IDC_NEW_SIZE, req.newSize);
}

INT_PTR CALLBACK ReplaceProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // Button to result: Yes 1, No 2, Yes to All 3, Rename 4, Cancel 5 (also Escape and the close box
  // through IDCANCEL), No to All 6.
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
        // The shell icon set in InitReplace is freed here, whichever button ends the dialog.
        HICON icon = reinterpret_cast<HICON>(SendDlgItemMessageA(dlg, IDC_OLD_ICON, STM_GETICON, 0, 0));
        if (icon) DestroyIcon(icon);
        EndDialog(dlg, a.answer);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

bool PromptPassword(const char* itemName, char* out, size_t outSize) {
  // The edit starts empty with the item name shown; the result is true on OK even when the field
  // was left empty.
  TextRequest req = {out, outSize, IDC_PASSWORD, false, IDC_PASSWORD_NAME, itemName, kPasswordBufferSize - 1, false};
  return Run("GETPASSWORD1", TextProc, &req) == 1;
}

int PromptNextVolume(char* name, size_t nameSize) {
  TextRequest req = {name, nameSize, IDC_VOLUME_NAME, true, 0, nullptr, 0, true};
  // The edit starts with the current name and Browse is active; Cancel, the close box and a failed
  // dialog all give 0.
  return Run("ASKNEXTVOL", TextProc, &req) == 1 ? 1 : 0;
}

int PromptReplace(const char* name, uint64_t newSize, uint32_t newDosTime) {
  ReplaceRequest req = {name, newSize, newDosTime};
  INT_PTR answer = Run("REPLACEFILEDLG", ReplaceProc, &req);
  // Any value outside 1..6, such as -1 when the dialog cannot be created, becomes -1.
  return answer >= 1 && answer <= 6 ? static_cast<int>(answer) : -1;
}

bool PromptRename(char* name, size_t nameSize) {
  char edited[kPathBufferSize];
  // Edits a copy, so a cancelled rename leaves name as it was; the accepted name is cut to
  // nameSize - 1 characters.
  CopyText(edited, sizeof edited, name);
  TextRequest req = {edited, sizeof edited, IDC_NEW_NAME, true, IDC_OLD_NAME, name, 0, false};
  if (Run("RENAMEDLG", TextProc, &req) != 1) return false;
  CopyText(name, nameSize, edited);
  return true;
}

void ClearAttributesForReplace(const char* name) { SetFileAttributesA(name, 0); }

bool ChooseFile(HWND owner, const char* title, char* path, const char* pattern) {
  char filter[kPathBufferSize * 2 + 64];
  size_t n = 0;
  // Appends one NUL-terminated piece, skipping any that would leave no room for the closing extra
  // NUL.
  auto add = [&](const char* text) {
    size_t len = strlen(text);
    if (n + len + 2 >= sizeof filter) return;
    memcpy(filter + n, text, len + 1);
    n += len + 1;
  };
  // Display text and pattern alternate: pattern vol2.exe gives vol2.exe, vol2.exe, then the All
  // files text and *, closed by an extra NUL.
  if (pattern && *pattern) {
    add(pattern);
    add(pattern);
  }
  add(LoadText(TextAllFiles));
  add("*");
  filter[n] = 0;

  char folder[kPathBufferSize] = "";
  // Only a bare name starts in the current directory; a path with a folder lets the chooser take
  // its folder from path.
  if (NameStart(path) == path) GetCurrentDirectoryA(sizeof folder, folder);
  // FNERR_INVALIDFILENAME means the chooser rejected the text in path, so the second try starts
  // empty; cancel and other errors end at once.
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
