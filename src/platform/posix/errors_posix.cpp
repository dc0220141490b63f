// Host form of the write-error question: asked on the terminal when there is one; without
// a terminal nobody can answer, and the write is cancelled.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/errors.h"
#include "platform/native_io.h"
#include "ui/messages.h"
#include "ui/text_ids.h"

bool AskRetryWrite(const char* name) {
  int savedErrno = errno;
  char text[kMessageBufferSize];
  FormatNameMessage(text, sizeof(text), LoadText(TextWriteError), name);
  bool retry = false;
  if (::isatty(0)) {
    std::fprintf(stderr, "%s: %s\n[R]etry or [C]ancel? ", LoadText(TextError), text);
    std::fflush(stderr);
    int c = std::getchar();
    retry = c == 'r' || c == 'R';
    while (c != '\n' && c != EOF) c = std::getchar();
  }
  errno = savedErrno;
  return retry;
}
