// Command tail and silent switch. Pure text work on the line the system gives us.
#include "sfx/command_line.h"

#include <cstring>

#include "ui/text_copy.h"

bool ParseCommandLine(const char* commandLine, char* tail, size_t tailSize) {
  CopyText(tail, tailSize, "");
  if (!commandLine) return false;
  const char* start = commandLine;
  if (*start == '"') {
    start = strchr(start + 1, '"');  // the quote that closes the program name
    if (!start) return false;
  }
  const char* at = strstr(start, " /");
  if (!at) return false;
  CopyText(tail, tailSize, at);

  bool silent = false;
  int quotes = 0;
  for (const char* p = tail; *p; p++) {
    if (*p == '"') quotes++;
    if (quotes & 1) continue;
    bool switchChar = *p == '/' || (*p == '-' && (p == tail || p[-1] == ' '));
    if (switchChar && (p[1] == 's' || p[1] == 'S') && (p[2] == 0 || p[2] == ' ')) {
      silent = true;
      break;
    }
  }
  if (tail[strspn(tail, " ")] == 0) tail[0] = 0;
  return silent;
}
