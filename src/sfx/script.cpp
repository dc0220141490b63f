// Script parser: line reader, key/value split, field splitter, block reader and the
// keyword table. All buffers are fixed and every copy is bounded: an over-long line is
// cut (its rest is skipped, never read as a line of its own), an over-long block stops
// growing, so a hostile comment cannot overrun anything.
#include "sfx/script.h"

#include <cstring>

#include "platform/errors.h"
#include "sfx/settings.h"
#include "ui/text_copy.h"

namespace {
// Set by SetScriptActions and read on every pass. While null, values are copied unexpanded and no
// action runs.
const ScriptActions* g_actions;

// The order must match kKeywords, because FindKeyword turns a table index into this enum. KwNone
// doubles as the entry count.
enum Keyword {
  KwDelete, KwText, KwTitle, KwPath, KwSilent, KwOverwrite, KwSetup, KwTempMode, KwLicense,
  KwPresetup, KwExtSign, KwShortcut, KwSavePath, KwNone
};

const char* const kKeywords[] = {"Delete",   "Text",    "Title",    "Path",   "Silent",
                                 "Overwrite", "Setup",  "TempMode", "License", "Presetup",
                                 "ExtSign",  "Shortcut", "SavePath"};

// Adding 32 maps only ASCII A–Z to a–z, so keyword matching ignores the locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameNoCase(const char* a, const char* b) {
  for (; *a && *b; a++, b++)
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  // Equal only when both strings end together, so "Path" does not match "PathX".
  return *a == *b;
}

// The key is not trimmed, so "Path =x" has the key "Path " and yields KwNone.
Keyword FindKeyword(const char* key) {
  for (int i = 0; i < KwNone; i++)
    if (SameNoCase(key, kKeywords[i])) return static_cast<Keyword>(i);
  return KwNone;
}

void Expand(const char* value, char* out, size_t size) {
  if (g_actions && g_actions->expand) {
    g_actions->expand(value, out, size);
  } else {
    CopyText(out, size, value);
  }
}

// Appends a piece to an owned text, with "<br>" between pieces.
void AppendDialogText(char*& text, const char* piece) {
  // A non-null but empty text reserves room for "<br>" without writing it, because the separator
  // goes only after existing characters.
  size_t old = text ? strlen(text) : 0;
  size_t add = strlen(piece) + (text ? 4 : 0);
  char* grown = static_cast<char*>(ReallocOrFail(text, old + add + 1));
  if (!text) grown[0] = 0;
  if (old) strcat(grown, "<br>");
  strcat(grown, piece);
  text = grown;
}

void SetSilent(const char* value) {
  SfxSettings& s = Settings();
  // Level 1 comes from the command-line switch, and the script cannot override it.
  if (s.SilentLevel == 1) return;
  // "Silent=1" gives 1, "Silent=0" gives 0, and any non-digit first character, including an empty
  // value, gives 2.
  s.SilentLevel = (value[0] >= '0' && value[0] <= '9') ? value[0] - '0' : 2;
}

void SetOverwrite(const char* value) {
  static const struct {
    char first;
    OverwriteMode mode;
  } kModes[] = {{'0', OverwriteMode::Ask}, {'1', OverwriteMode::OverwriteAll},
                {0, OverwriteMode::OverwriteAll}, {'2', OverwriteMode::SkipExisting}};
  // Every entry is compared, and a match with the first character sets the mode. An empty value
  // matches the entry whose first is 0, so "Overwrite=" selects OverwriteAll. Any other character
  // leaves the mode unchanged.
  for (const auto& m : kModes)
    if (value[0] == m.first) Settings().Overwrite = m.mode;
}

// Four line buffers plus six fields come to 40 KiB, too much to place on the stack of a dialog
// handler.
struct PassWork {
  char line[kScriptLineSize];
  char key[kScriptLineSize];
  char raw[kScriptLineSize];
  char value[kScriptLineSize];
  ScriptFields fields;
};
}  // namespace

void SetScriptActions(const ScriptActions* actions) { g_actions = actions; }

bool ReadScriptLine(const char** pos, char* line, size_t size) {
  const char* p = *pos;
  if (!p || !*p) return false;
  size_t n = 0;
  while (*p && *p != '\r' && *p != '\n') {
    // Characters beyond size - 1 are still consumed, so the cut-off tail is never returned as a
    // separate line.
    if (n + 1 < size) line[n++] = *p;
    p++;
  }
  line[n] = 0;
  if (*p == '\r') {
    p++;
    if (*p) p++;  // the character after a CR belongs to the line end
  } else if (*p == '\n') {
    p++;
  }
  *pos = p;
  return true;
}

bool SplitKeyValue(const char* line, char* key, size_t keySize, char* value, size_t valueSize) {
  const char* eq = strchr(line, '=');
  size_t keyLen = eq ? static_cast<size_t>(eq - line) : strlen(line);
  // The key is cut to keySize - 1 characters, which cannot then match a longer keyword.
  if (keyLen >= keySize) keyLen = keySize - 1;
  memcpy(key, line, keyLen);
  key[keyLen] = 0;
  value[0] = 0;
  if (!eq) return false;
  CopyText(value, valueSize, eq + 1);
  return true;
}

const char* SplitField(const char* src, char* field, size_t size) {
  size_t n = 0;
  bool quoted = false;
  bool atStart = true;
  auto put = [&](char c) {
    if (n + 1 < size) field[n++] = c;
  };
  const char* p = src;
  while (*p) {
    char c = *p;
    if (c == '"' && p[1] == '"') {
      // An empty quoted field: "" alone at the start, then a comma or the end.
      if (atStart && !quoted && (p[2] == ',' || p[2] == 0)) {
        p += 2;
        atStart = false;
        continue;
      }
      // Inside or outside quotes, a doubled quote stands for one literal quote.
      put('"');
      p += 2;
    } else if (c == '"' && !quoted && strchr(p + 1, '"')) {
      quoted = true;
      p++;
    } else if (c == '"' && quoted) {
      quoted = false;
      p++;
    } else if (c == ',' && !quoted) {
      p++;
      while (*p == ' ' || *p == '\t') p++;
      field[n] = 0;
      return p;
    } else {
      put(c);
      p++;
    }
    atStart = false;
  }
  field[n] = 0;
  return p;
}

void SplitFields(const char* value, ScriptFields& fields) {
  const char* p = value;
  // Fields past the last comma come back empty, because SplitField at the end of the text writes
  // an empty string.
  for (int i = 0; i < kScriptFieldCount; i++) p = SplitField(p, fields.field[i], kScriptLineSize);
}

char* ReadScriptBlock(const char* pos) {
  char* text = static_cast<char*>(AllocOrFail(kScriptBlockSize));
  size_t len = 0;
  text[0] = 0;
  // This static buffer is shared by all calls.
  static char line[kScriptLineSize];
  while (ReadScriptLine(&pos, line, sizeof line)) {
    // An opening brace is skipped only before any text has been stored.
    if (len == 0 && line[0] == '{') continue;
    if (line[0] == '}') break;
    size_t add = strlen(line);
    // Room is kept for CR, LF and the terminator. For example, len 65530 with a 4-character line
    // gives 65536, so the loop stops.
    if (len + add + 2 >= kScriptBlockSize) break;  // the block is full: the rest is dropped
    memcpy(text + len, line, add);
    len += add;
    while (len > 0 && text[len - 1] == ' ') len--;
    text[len++] = '\r';
    text[len++] = '\n';
    text[len] = 0;
  }
  return text;
}

void DecodeEscapes(char* text) {
  char* out = text;
  for (const char* p = text; *p; p++) {
    if (p[0] == '\\' && p[1] == '\\') {
      *out++ = '\\';
      p++;
    } else if (p[0] == '\\' && p[1] == 'n') {
      *out++ = '\n';
      p++;
    } else {
      *out++ = *p;
    }
  }
  *out = 0;
}

void RunScriptPass(void* window, const char* script, ScriptPass pass) {
  if (!script) return;
  SfxSettings& s = Settings();
  // Large line buffers live on the heap: the passes run inside dialog handlers.
  PassWork* w = static_cast<PassWork*>(AllocOrFail(sizeof(PassWork)));
  const char* pos = script;
  // Each pass rereads the script from the start, and the Configure, Show and other passes act on
  // different keywords.
  while (ReadScriptLine(&pos, w->line, sizeof w->line)) {
    bool hasEquals = SplitKeyValue(w->line, w->key, sizeof w->key, w->raw, sizeof w->raw);
    Keyword kw = FindKeyword(w->key);
    // Unknown keys are skipped before the costly expansion.
    if (kw == KwNone) continue;
    Expand(w->raw, w->value, sizeof w->value);
    // Fields are split from the expanded value, so a comma produced by %NAME% expansion also
    // separates fields.
    SplitFields(w->value, w->fields);
    const ScriptActions* a = g_actions;
    switch (kw) {
      case KwSilent:
        SetSilent(w->value);
        break;
      case KwOverwrite:
        SetOverwrite(w->value);
        break;
      case KwText:
        if (pass != ScriptPass::Show) break;
        if (hasEquals) {
          AppendDialogText(s.DialogText, w->value);
        } else {
          // "Text" without "=" takes the block from the lines that follow. pos is passed by value,
          // so the main loop still walks those lines afterwards.
          char* block = ReadScriptBlock(pos);
          AppendDialogText(s.DialogText, block);
          FreeMemory(block);
        }
        break;
      case KwTitle:
        if (pass == ScriptPass::Show && a && a->setCaption) a->setCaption(window, w->value);
        break;
      case KwPath:
        if (pass == ScriptPass::Show && a && a->proposePath) a->proposePath(window, w->value);
        break;
      case KwLicense:
        if (pass != ScriptPass::LicenseText) break;
        if (w->value[0] && a && a->setCaption) a->setCaption(window, w->value);
        // The previous licence text is released before the new block replaces it.
        FreeMemory(s.LicenseContent);
        s.LicenseContent = ReadScriptBlock(pos);
        break;
      case KwTempMode:
        if (pass == ScriptPass::Configure) {
          s.TempMode = true;
          // An explicit silent level stays as it is. Otherwise temporary mode makes the run
          // automatic at level 2.
          if (s.SilentLevel == 0) s.SilentLevel = 2;
        } else if (pass == ScriptPass::Prepare && a && a->prepareTempFolder) {
          a->prepareTempFolder(window, w->value, w->fields);
        }
        break;
      case KwSavePath:
        if (pass == ScriptPass::Configure) s.SavePath = true;
        break;
      case KwDelete:
        if (pass == ScriptPass::CleanDestination && a && a->deleteFromDestination)
          a->deleteFromDestination(w->value);
        break;
      case KwPresetup:
        // The second argument tells runProgram whether the command is a pre-setup program. It is
        // true here, while "Setup" in the Finish pass passes false.
        if (pass == ScriptPass::BeforeExtract && a && a->runProgram) a->runProgram(w->value, true);
        break;
      case KwSetup:
        if (pass == ScriptPass::Finish && a && a->runProgram) a->runProgram(w->value, false);
        break;
      case KwShortcut:
        if (pass == ScriptPass::AfterExtract && a && a->createShortcut) a->createShortcut(w->fields);
        break;
      case KwExtSign:
      case KwNone:
        break;
    }
  }
  FreeMemory(w);
}
