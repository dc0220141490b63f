// The recorded exit code, its merge rule and the end of a run. Everything that ends the
// process passes through EndRun, so open files are always closed and unfinished outputs
// removed before the process goes away.
#include "platform/errors.h"

#include <cstdlib>

#include "platform/disk_file.h"
#include "platform/native_io.h"
#include "ui/messages.h"
#include "ui/text_ids.h"

namespace {

int g_recorded = ExitSuccess;
RunEndHook g_runEndHook = nullptr;
bool g_ending = false;

}  // namespace

void RecordExitCode(int code) {
  switch (code) {
    case ExitWarning:
    case ExitUserBreak:
      if (g_recorded == ExitSuccess) g_recorded = code;
      break;
    case ExitFatal:
      if (g_recorded == ExitSuccess || g_recorded == ExitWarning) g_recorded = code;
      break;
    default:
      g_recorded = code;
      break;
  }
}

int RecordedExitCode() { return g_recorded; }

void ResetExitCode() {
  g_recorded = ExitSuccess;
  g_ending = false;
}

RunEndHook SetRunEndHook(RunEndHook hook) {
  RunEndHook old = g_runEndHook;
  g_runEndHook = hook;
  return old;
}

void EndRun(int code) {
  RecordExitCode(code);
  // A failure raised while the run is already ending (from the finishing step, say) must
  // not start a second round of closing and finishing.
  if (!g_ending) {
    g_ending = true;
    CloseAll();
    // The module's hook returns and the process ends below; a test's hook may leave by
    // other means and calls ResetExitCode before the next run.
    if (g_runEndHook != nullptr) g_runEndHook(code);
  }
  NativeExitProcess(code);
}

void FailMemory() {
  // Shown even after a cancel: it goes straight to the information area.
  ShowError(LoadText(TextNoMemory));
  EndRun(ExitMemory);
}

void FailRead(const char* name) {
  MessageSink(LoadText(TextReadError), name);
  EndRun(ExitFatal);
}

void FailWrite(const char* name) {
  MessageSink(LoadText(TextWriteError), name);
  EndRun(ExitWrite);
}

void FailClose(const char* name) {
  MessageSink(LoadText(TextCloseError), name);
  EndRun(ExitFatal);
}

void FailSeek(const char* name) {
  MessageSink(LoadText(TextSilentSeek), name);
  EndRun(ExitFatal);
}

void ShowOpenError(const char* /*archiveName*/, const char* name) {
  MessageSink(LoadText(TextCannotOpen), name);
}

void ShowCreateError(const char* /*archiveName*/, const char* name) {
  MessageSink(LoadText(TextCannotCreate), name);
}

void* AllocOrFail(size_t size) {
  if (size == 0) return nullptr;
  void* p = std::malloc(size);
  if (p == nullptr) FailMemory();
  return p;
}

void* ReallocOrFail(void* block, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  void* p = std::realloc(block, size);
  if (p == nullptr) FailMemory();
  return p;
}

void FreeMemory(void* block) { std::free(block); }

void FormatNameMessage(char* out, size_t size, const char* format, const char* name) {
  if (size == 0) return;
  size_t n = 0;
  bool used = false;
  auto put = [&](char c) {
    if (n + 1 < size) out[n++] = c;
  };
  for (const char* f = format; *f != 0; f++) {
    if (f[0] == '%' && f[1] == '%') {
      put('%');
      f++;
    } else if (f[0] == '%' && f[1] == 's' && !used) {
      for (const char* s = name != nullptr ? name : ""; *s != 0; s++) put(*s);
      used = true;
      f++;
    } else {
      put(*f);
    }
  }
  out[n] = 0;
}
