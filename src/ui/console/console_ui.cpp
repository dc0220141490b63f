// Console form of the ui: string texts from the shared table, lines to stderr, questions
// at the controlling terminal (password without echo) or answered by a preset. Used by
// the host build of the core and by the packer.
#include "ui/console/console_ui.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "platform/format_string.h"
#include "ui/form.h"
#include "ui/messages.h"
#include "ui/run_state.h"
#include "ui/text_copy.h"

namespace {
struct TextEntry {
  int id;
  const char* text;
};

// One entry per ZEL_TEXT line of the shared table; LoadRawText searches it linearly by id.
const TextEntry kTexts[] = {
#define ZEL_TEXT(id, name, text) {id, text},
#include "ui/texts.def"
#undef ZEL_TEXT
};

// Zero-initialised: until the setters run, info lines print, lines go to stderr and questions go
// to the terminal.
bool g_quiet;
ConsoleLineHook g_hook;
char g_answer;

// Reads one line from the controlling terminal; false when there is none.
bool ReadTerminalLine(const char* question, char* out, size_t size, bool echo) {
  // Using /dev/tty asks the user even when stdin and stderr are redirected; false without a
  // terminal, which callers treat as Cancel or No.
  FILE* tty = fopen("/dev/tty", "r+");
  if (!tty) return false;
  fputs(question, tty);
  fflush(tty);
  termios saved{};
  bool restore = false;
  // Echo is switched off only for passwords and restored only if switching succeeded; TCSAFLUSH
  // drops input typed before the question.
  if (!echo && tcgetattr(fileno(tty), &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    restore = tcsetattr(fileno(tty), TCSAFLUSH, &quiet) == 0;
  }
  bool ok = fgets(out, static_cast<int>(size), tty) != nullptr;
  if (restore) {
    tcsetattr(fileno(tty), TCSAFLUSH, &saved);
    // The Enter key was not echoed, so a newline ends the question's line.
    fputs("\n", tty);
  }
  fclose(tty);
  if (!ok) return false;
  // Strips the line end; a longer line is cut at size - 1 characters by fgets.
  out[strcspn(out, "\r\n")] = 0;
  return true;
}
}  // namespace

void SetConsoleQuiet(bool quiet) { g_quiet = quiet; }
void SetConsoleLineHook(ConsoleLineHook hook) { g_hook = hook; }
void SetConsoleAnswer(char answer) { g_answer = answer; }

void LoadRawText(int id, char* buf, size_t size) {
  for (const TextEntry& e : kTexts) {
    if (e.id == id) {
      CopyText(buf, size, e.text);
      return;
    }
  }
  CopyText(buf, size, "");
}

// On the console the last-error value is errno.
unsigned long SaveLastError() { return static_cast<unsigned long>(errno); }
void RestoreLastError(unsigned long value) { errno = static_cast<int>(value); }

// A hook receives every line, even in quiet mode; quiet drops only info lines on stderr.
void AppendLine(bool error, const char* text) {
  if (g_hook) {
    g_hook(error, text);
    return;
  }
  if (!error && g_quiet) return;
  fprintf(stderr, "%s\n", text);
}

// No progress bar or message queue exists here; the separator is always a comma.
void ShowProgressPercent(unsigned) {}
void PumpOneMessage() {}
char ThousandsSeparator() { return ','; }

bool PromptPassword(const char* itemName, char* out, size_t outSize) {
  char question[kMessageBufferSize];
  FormatString(question, sizeof question, "Enter password for %s: ", itemName ? itemName : "");
  return ReadTerminalLine(question, out, outSize, false);
}

int PromptNextVolume(char* name, size_t nameSize) {
  // Any preset other than 'C' retries without asking, e.g. 'Y' gives 1.
  if (g_answer) return g_answer == 'C' ? 0 : 1;
  char question[kMessageBufferSize + 128];
  FormatString(question, sizeof question,
               "Next volume %s is required. Enter to retry, a new name, or q to cancel: ", name);
  char line[kPathBufferSize];
  if (!ReadTerminalLine(question, line, sizeof line, true)) return 0;
  if (strcmp(line, "q") == 0 || strcmp(line, "Q") == 0) return 0;
  // An empty line keeps the name and retries.
  if (line[0]) CopyText(name, nameSize, line);
  return 1;
}

int PromptReplace(const char* name, uint64_t, uint32_t) {
  // A preset rename has no name to offer, so it counts as No.
  char choice = g_answer == 'R' ? 'N' : g_answer;
  if (!choice) {
    char question[kMessageBufferSize + 128];
    FormatString(question, sizeof question,
                 "%s exists. Replace? [Y]es [N]o [A]ll n[E]ver [R]ename [Q]uit: ", name);
    char line[16];
    // Without a terminal nothing is overwritten.
    choice = ReadTerminalLine(question, line, sizeof line, true) ? line[0] : 'N';
  }
  // Upper and lower case both count; 'S' and 'C' are the preset letters from the header, 'E' and
  // 'Q' the typed ones. Anything else, an empty line included, is No: e.g. preset 'S' gives 6, "x"
  // gives 2.
  switch (choice) {
    case 'y': case 'Y': return 1;
    case 'a': case 'A': return 3;
    case 'r': case 'R': return 4;
    case 'q': case 'Q': case 'c': case 'C': return 5;
    case 'e': case 'E': case 's': case 'S': return 6;
    default: return 2;
  }
}

bool PromptRename(char* name, size_t nameSize) {
  char line[kPathBufferSize];
  // An empty line counts as Cancel, so the name is never set empty.
  if (!ReadTerminalLine("New name: ", line, sizeof line, true) || !line[0]) return false;
  CopyText(name, nameSize, line);
  return true;
}

// Nothing to clear on the console.
void ClearAttributesForReplace(const char*) {}
