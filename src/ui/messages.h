// Texts, message lines, per-file notices, progress and the message pump: the one way every
// subsystem talks to the user. Names always travel as arguments, never as formats, so a
// file called "%s.txt" is shown literally. The Win32 form writes into the start dialog's
// information area; the console form writes lines to stderr.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "ui/text_ids.h"

constexpr size_t kTextRingSize = 8;         // LoadText results stay valid for 8 further calls
constexpr size_t kTextBufferSize = 256;     // at most 255 characters per string-table text
constexpr size_t kMessageBufferSize = 1024; // a formatted line holds at most 1023 characters
constexpr size_t kNumberBufferSize = 32;    // FormatNumber output

// The string-table text of an id from the next ring buffer; empty for ids without text.
const char* LoadText(int id);

// The error and warning report of every subsystem. Shows nothing once the run is stopping
// or for an empty format; keeps the caller's last-error value.
void MessageSink(const char* format, ...);
void MessageSinkV(const char* format, va_list args);

// Information-area lines. ShowError counts the error (a null format only counts it).
void ShowInfo(const char* format, ...);
void ShowText(const char* text);
void ShowError(const char* format, ...);
// One line into the information area (error lines bold dark red). Form-specific.
void AppendLine(bool error, const char* text);

// "Extracting %s" / "Skipping %s" for one file, then one pumped message. False: stop.
bool FileNotice(const char* name, bool skipping);

// Moves the progress bar to done/total and lets the window breathe (one pumped message).
void SetProgress(uint64_t total, uint64_t done);
// done * 100 / total, 0 for an empty total, 100 when done exceeds total.
unsigned Percent(uint64_t done, uint64_t total);

// A size with the user's thousands separator, e.g. 1,234,567.
void FormatNumber(int64_t value, char* out, size_t outSize);
// Digit grouping with a given separator (0: none); used by FormatNumber.
void GroupDigits(int64_t value, char separator, char* out, size_t outSize);

// Dispatches at most one pending window message; returns at once on an empty queue.
void PumpOneMessage();
