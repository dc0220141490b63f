// Portable half of messages and progress: the LoadText ring, the error sink with its
// break and last-error rules, per-file notices, percentages and digit grouping. The
// form (win32 or console) supplies the raw texts, the line output and the pump.
#include "ui/messages.h"

#include <cstring>

#include "platform/format_string.h"
#include "ui/form.h"
#include "ui/run_state.h"
#include "ui/text_copy.h"

namespace {
// Each LoadText takes the next of the buffers in turn, so several recent results can be used
// together, as in one formatted line.
char g_ring[kTextRingSize][kTextBufferSize];
size_t g_ringNext;
}  // namespace

const char* LoadText(int id) {
  char* buf = g_ring[g_ringNext];
  g_ringNext = (g_ringNext + 1) % kTextRingSize;
  buf[0] = 0;
  LoadRawText(id, buf, kTextBufferSize);
  return buf;
}

void ShowInfo(const char* format, ...) {
  char line[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  FormatStringV(line, sizeof line, format, args);
  va_end(args);
  AppendLine(false, line);
}

void ShowText(const char* text) { AppendLine(false, text ? text : ""); }

void ShowError(const char* format, ...) {
  SfxRun& run = TheRun();
  // A null format only counts the error; an empty format neither shows nor counts.
  if (!format) {
    run.ErrorMessages++;
    return;
  }
  if (!*format) return;
  char line[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  FormatStringV(line, sizeof line, format, args);
  va_end(args);
  AppendLine(true, line);
  run.ErrorMessages++;
}

void MessageSinkV(const char* format, va_list args) {
  if (StopRequested() || !format || !*format) return;
  unsigned long saved = SaveLastError();
  char line[kMessageBufferSize];
  // The line is passed on through "%s", so percent signs in the already formatted text, such as
  // file names, are shown literally.
  FormatStringV(line, sizeof line, format, args);
  ShowError("%s", line);
  // Showing the line may change the last-error value; only a nonzero saved value is put back.
  if (saved != 0) RestoreLastError(saved);
}

void MessageSink(const char* format, ...) {
  va_list args;
  va_start(args, format);
  MessageSinkV(format, args);
  va_end(args);
}

bool FileNotice(const char* name, bool skipping) {
  ShowInfo(LoadText(skipping ? TextSkipping : TextExtracting), name);
  PumpOneMessage();
  // False once a stop is requested, for example by a Cancel handled in the pumped message.
  return !StopRequested();
}

unsigned Percent(uint64_t done, uint64_t total) {
  // Full 64-bit counts: archives beyond 4 GiB still show a true percentage.
  if (total == 0) return 0;
  if (done > total) return 100;
  // done * 100 could overflow here; shifting both by 8 keeps the ratio, e.g. done = total / 2
  // still gives 50.
  if (total > UINT64_MAX / 100) {
    done >>= 8;
    total >>= 8;
    if (total == 0) return 0;
  }
  return static_cast<unsigned>(done * 100 / total);
}

void SetProgress(uint64_t total, uint64_t done) {
  ShowProgressPercent(Percent(done, total));
  PumpOneMessage();
}

void GroupDigits(int64_t value, char separator, char* out, size_t outSize) {
  char digits[kNumberBufferSize];
  size_t n = 0;
  // Negating as unsigned keeps INT64_MIN representable.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    // Digits are built backwards, a separator before every fourth slot: 1234567 becomes
    // "765,432,1", reversed to "1,234,567"; at most 19 digits, 6 separators and a sign fit the 32
    // bytes.
    if (separator && n % 4 == 3) digits[n++] = separator;
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  char text[kNumberBufferSize];
  for (size_t i = 0; i < n; i++) text[i] = digits[n - 1 - i];
  text[n] = 0;
  CopyText(out, outSize, text);
}

void FormatNumber(int64_t value, char* out, size_t outSize) {
  GroupDigits(value, ThousandsSeparator(), out, outSize);
}
