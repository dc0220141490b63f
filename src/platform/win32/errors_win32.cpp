// Windows form of the write-error question: a Retry/Cancel box owned by the start dialog,
// asked in silent runs too, keeping the system's last-error value for the caller.
#include <windows.h>

#include "platform/errors.h"
#include "platform/native_io.h"
#include "ui/messages.h"
#include "ui/run_state.h"
#include "ui/text_ids.h"

bool AskRetryWrite(const char* name) {
  char text[kMessageBufferSize];
  FormatNameMessage(text, sizeof(text), LoadText(TextWriteError), name);
  DWORD saved = GetLastError();
  int answer = MessageBoxA(static_cast<HWND>(TheRun().MainWindow), text, LoadText(TextError),
                           MB_RETRYCANCEL | MB_ICONWARNING);
  SetLastError(saved);
  return answer == IDRETRY;
}
