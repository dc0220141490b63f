// The installation script held in the archive comment: a list of Keyword=value lines read
// anew by every pass of the run. The parser only fills SfxSettings and calls the actions
// installed for the current target, so it runs unchanged on the host for tests.
#pragma once

#include <cstddef>

enum class ScriptPass : int {
  Configure,         // start dialog opens: silent level, overwrite, temporary mode, SavePath
  Show,              // "Text", "Title", "Path"
  LicenseText,       // licence dialog opens: "License"
  Prepare,           // temporary folder and its question
  BeforeExtract,     // "Presetup"
  CleanDestination,  // "Delete"
  AfterExtract,      // "Shortcut"
  Finish,            // after the dialog closed: "Setup"
};

constexpr size_t kScriptLineSize = 4096;    // a line or an expanded value: 4095 characters
constexpr size_t kScriptBlockSize = 65536;  // a text block, line ends included
constexpr int kScriptFieldCount = 6;

struct ScriptFields {
  char field[kScriptFieldCount][kScriptLineSize];
};

// What the passes do outside the settings record. Any entry may be null (no effect).
struct ScriptActions {
  // Environment expansion of a value (%NAME%; unknown names stay as written).
  void (*expand)(const char* value, char* out, size_t outSize);
  // Caption of the given dialog ("Title" for the start dialog, "License" for the licence).
  void (*setCaption)(void* window, const char* text);
  void (*proposePath)(void* window, const char* value);
  void (*prepareTempFolder)(void* window, const char* value, const ScriptFields& fields);
  void (*deleteFromDestination)(const char* value);
  void (*runProgram)(const char* command, bool presetup);
  void (*createShortcut)(const ScriptFields& fields);
};

// Installs the actions used by RunScriptPass (the table must outlive the run).
void SetScriptActions(const ScriptActions* actions);

// Walks the whole script once and carries out what each keyword does in this pass.
// A null script does nothing.
void RunScriptPass(void* window, const char* script, ScriptPass pass);

// Line machinery, also used on its own by tests.
// The next line at *pos (line ends not copied, cut to size - 1); false at the end.
bool ReadScriptLine(const char** pos, char* line, size_t size);
// Splits at the first "=": key before, value after; false when the line has no "=".
bool SplitKeyValue(const char* line, char* key, size_t keySize, char* value, size_t valueSize);
// One comma-separated field from src (quote rules of the script); returns where the next
// field starts (the end of the text when no field follows).
const char* SplitField(const char* src, char* field, size_t size);
void SplitFields(const char* value, ScriptFields& fields);
// The "{ ... }" block after a keyword line: a fresh heap text (FreeMemory), each line with
// trailing spaces removed and CR LF appended.
char* ReadScriptBlock(const char* pos);
// In place: "\\\\" gives one backslash and "\\n" a line feed.
void DecodeEscapes(char* text);
