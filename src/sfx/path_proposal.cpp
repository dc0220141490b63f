// Destination proposal rules for the script's "Path" and the remembered-path value names.
#include "sfx/path_proposal.h"

#include <cstring>

#include "ui/text_copy.h"

namespace {
// Only a leading quote is skipped here. ComposeProposedPath drops the trailing one itself.
const char* SkipQuote(const char* value) { return *value == '"' ? value + 1 : value; }
}  // namespace

bool NeedsProgramFiles(const char* value) {
  const char* rest = SkipQuote(value);
  if (rest[0] == '.' && rest[1] == '\\') return false;
  // "\x" is rooted on the current drive and "D:..." names a drive, so both are used as written.
  if (rest[0] == '\\' || (rest[0] && rest[1] == ':')) return false;
  return true;
}

void ComposeProposedPath(const char* value, const char* programFiles, char* out, size_t outSize) {
  const char* rest = SkipQuote(value);
  CopyText(out, outSize, "");
  if (rest[0] == '.' && rest[1] == '\\') {
    rest += 2;
  } else if (NeedsProgramFiles(value) && programFiles && *programFiles) {
    CopyText(out, outSize, programFiles);
    size_t n = strlen(out);
    // Adds the separator only when the folder lacks one. For example, "C:\Program Files" plus
    // "\"MyApp\"" gives "C:\Program Files\MyApp".
    if (out[n - 1] != '\\') AppendText(out, outSize, "\\");
  }
  AppendText(out, outSize, rest);
  size_t n = strlen(out);
  if (n > 0 && out[n - 1] == '"') out[n - 1] = 0;
}

void PathValueName(const char* path, char* out, size_t outSize) {
  CopyText(out, outSize, path);
  // "C:\App/x" becomes "C%%App%x", because a registry value name cannot hold separators.
  for (char* p = out; *p; p++)
    if (*p == ':' || *p == '\\' || *p == '/') *p = '%';
}
