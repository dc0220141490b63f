// The two places where the installer meets the archive code: reading the script from the
// archive comment, and extracting everything into the current folder.
#include <cstring>

#include "archive/archive_reader.h"
#include "extract/extract_options.h"
#include "extract/extractor.h"
#include "platform/errors.h"
#include "platform/grow_array.h"
#include "sfx/win32/sfx_module.h"
#include "ui/run_state.h"

void ReadScript(const char* modulePath) {
  ResetExitCode();
  SfxRun& run = TheRun();
  run.ScriptText = nullptr;
  run.ScriptLength = 0;
  ArchiveReader reader;
  if (!reader.openAndCheck(modulePath, nullptr)) return;
  GrowArray<uint8_t> comment;
  if (!reader.readComment(comment) || comment.Count() == 0) return;
  char* text = static_cast<char*>(AllocOrFail(comment.Count() + 1));
  memcpy(text, comment.Data(), comment.Count());
  text[comment.Count()] = 0;
  run.ScriptText = text;
  run.ScriptLength = comment.Count();
}

void ExtractAll(const char* modulePath) {
  ResetExitCode();
  ExtractOptions options;
  options.command = 'X';
  options.fileMasks.Add("*");
  options.archiveNames.Add(modulePath);
  options.restoreSecurity = true;
  Extractor extractor;
  extractor.extractAll(options);
}
