// Dialog driver for end-to-end tests: finds top-level windows by caption and reads, types
// into and clicks their controls through the Windows API (there is no window manager in
// the test display, so nothing is driven by mouse or keyboard). Runs in the same Wine
// session as the program under test. Commands may be chained in one call:
//   uidriver wait CAPTION [MS]        wait until a visible window has this caption
//   uidriver gone CAPTION [MS]        wait until no visible window has this caption
//   uidriver text CAPTION ID          print the text of control ID (0: the window itself)
//   uidriver enabled CAPTION ID       print 1 or 0
//   uidriver click CAPTION ID         press button ID (fails when it is disabled)
//   uidriver type CAPTION ID TEXT     set the text of an edit or combo box
//   uidriver escape CAPTION           press Escape in the window
//   uidriver close CAPTION            the window's close box
//   uidriver list                     print every top-level window
//   uidriver run COMMANDLINE          start a program with exactly this command line, wait,
//                                     and end with its exit code
//   uidriver loadlib NAME             LoadLibraryA(NAME); prints 1 when it loaded
// Exit code: 0 when every command succeeded, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
struct Search {
  const char* caption;
  HWND found;
};

BOOL CALLBACK FindVisible(HWND w, LPARAM lp) {
  Search* s = reinterpret_cast<Search*>(lp);
  char text[512];
  if (!IsWindowVisible(w) || !GetWindowTextA(w, text, sizeof text)) return TRUE;
  if (strcmp(text, s->caption) != 0) return TRUE;
  s->found = w;
  return FALSE;
}

BOOL CALLBACK Print(HWND w, LPARAM) {
  char text[512] = "", cls[128] = "";
  GetWindowTextA(w, text, sizeof text);
  GetClassNameA(w, cls, sizeof cls);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (text[0]) printf("%p pid=%lu visible=%d class=%s caption=%s\n", static_cast<void*>(w), pid,
                      IsWindowVisible(w) ? 1 : 0, cls, text);
  return TRUE;
}

HWND Find(const char* caption) {
  Search s = {caption, nullptr};
  EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitFor(const char* caption, DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND w = Find(caption)) return w;
    if (GetTickCount() - start > ms) return nullptr;
    Sleep(50);
  }
}

HWND Control(const char* caption, int id) {
  HWND w = WaitFor(caption, 10000);
  if (!w) {
    fprintf(stderr, "uidriver: no window \"%s\"\n", caption);
    return nullptr;
  }
  if (id == 0) return w;
  HWND c = GetDlgItem(w, id);
  if (!c) fprintf(stderr, "uidriver: window \"%s\" has no control %d\n", caption, id);
  return c;
}

void PrintText(HWND c) {
  int n = static_cast<int>(SendMessageA(c, WM_GETTEXTLENGTH, 0, 0));
  char* text = static_cast<char*>(malloc(static_cast<size_t>(n) + 2));
  SendMessageA(c, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(text));
  text[n] = 0;
  fwrite(text, 1, static_cast<size_t>(n), stdout);
  fputc('\n', stdout);
  free(text);
}
}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  int i = 1;
  while (i < argc) {
    const char* cmd = argv[i++];
    auto need = [&](int n) {
      if (i + n > argc) {
        fprintf(stderr, "uidriver: %s needs %d arguments\n", cmd, n);
        exit(1);
      }
    };
    auto optionalMs = [&](DWORD def) -> DWORD {
      if (i < argc && argv[i][0] >= '0' && argv[i][0] <= '9') return static_cast<DWORD>(atol(argv[i++]));
      return def;
    };
    if (strcmp(cmd, "list") == 0) {
      EnumWindows(Print, 0);
    } else if (strcmp(cmd, "wait") == 0) {
      need(1);
      const char* caption = argv[i++];
      if (!WaitFor(caption, optionalMs(20000))) {
        fprintf(stderr, "uidriver: timed out waiting for \"%s\"\n", caption);
        return 1;
      }
    } else if (strcmp(cmd, "gone") == 0) {
      need(1);
      const char* caption = argv[i++];
      DWORD ms = optionalMs(20000), start = GetTickCount();
      while (Find(caption)) {
        if (GetTickCount() - start > ms) {
          fprintf(stderr, "uidriver: \"%s\" is still there\n", caption);
          return 1;
        }
        Sleep(50);
      }
    } else if (strcmp(cmd, "text") == 0 || strcmp(cmd, "enabled") == 0 || strcmp(cmd, "click") == 0) {
      need(2);
      const char* caption = argv[i++];
      int id = atoi(argv[i++]);
      HWND c = Control(caption, id);
      if (!c) return 1;
      if (cmd[0] == 't') {
        PrintText(c);
      } else if (cmd[0] == 'e') {
        printf("%d\n", IsWindowEnabled(c) ? 1 : 0);
      } else {
        if (!IsWindowEnabled(c)) {
          fprintf(stderr, "uidriver: control %d of \"%s\" is disabled\n", id, caption);
          return 1;
        }
        // Posted, so a click that starts long work does not block the driver.
        PostMessageA(GetParent(c), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(c));
      }
    } else if (strcmp(cmd, "escape") == 0 || strcmp(cmd, "close") == 0) {
      need(1);
      HWND w = Control(argv[i++], 0);
      if (!w) return 1;
      if (cmd[0] == 'e') {
        PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageA(w, WM_KEYUP, VK_ESCAPE, 0xC0010001);
      } else {
        PostMessageA(w, WM_CLOSE, 0, 0);
      }
    } else if (strcmp(cmd, "run") == 0) {
      need(1);
      STARTUPINFOA si;
      ZeroMemory(&si, sizeof si);
      si.cb = sizeof si;
      PROCESS_INFORMATION pi;
      if (!CreateProcessA(nullptr, argv[i], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        fprintf(stderr, "uidriver: cannot start %s (%lu)\n", argv[i], GetLastError());
        return 1;
      }
      WaitForSingleObject(pi.hProcess, INFINITE);
      DWORD code = 1;
      GetExitCodeProcess(pi.hProcess, &code);
      return static_cast<int>(code);
    } else if (strcmp(cmd, "loadlib") == 0) {
      need(1);
      printf("%d\n", LoadLibraryA(argv[i++]) ? 1 : 0);
    } else if (strcmp(cmd, "type") == 0) {
      need(3);
      const char* caption = argv[i++];
      int id = atoi(argv[i++]);
      HWND c = Control(caption, id);
      if (!c) return 1;
      SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[i++]));
    } else {
      fprintf(stderr, "uidriver: unknown command %s\n", cmd);
      return 1;
    }
  }
  return 0;
}
