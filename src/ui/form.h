// What the portable message and prompt code needs from the form it is linked with
// (src/ui/win32 for the module, src/ui/console for host tools). Not for other subsystems.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The raw string-table text of an id into buf (empty when the id has no text).
void LoadRawText(int id, char* buf, size_t size);
// The system's per-thread last-error value (kept unchanged across a report).
unsigned long SaveLastError();
void RestoreLastError(unsigned long value);
// Moves the progress bar to a percentage.
void ShowProgressPercent(unsigned percent);
// The user's thousands separator (0: none).
char ThousandsSeparator();

// Prompts: the form shows the question; the portable code keeps the run-wide answers.
// PromptPassword: true with the typed text in out (may be empty), false on Cancel.
bool PromptPassword(const char* itemName, char* out, size_t outSize);
// PromptNextVolume: 1 OK (name updated), 0 Cancel.
int PromptNextVolume(char* name, size_t nameSize);
// PromptReplace: 1 Yes, 2 No, 3 Yes to All, 4 Rename, 5 Cancel, 6 No to All; -1 when it
// could not be shown.
int PromptReplace(const char* name, uint64_t newSize, uint32_t newDosTime);
// PromptRename: true with the new name in name, false on Cancel.
bool PromptRename(char* name, size_t nameSize);
// Clears the attributes of a file about to be replaced (read-only would block the write).
void ClearAttributesForReplace(const char* name);
