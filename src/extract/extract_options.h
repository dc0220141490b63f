// Options of one extraction run. The installer fills them with command 'X',
// the single mask "*" and its own module as the archive; the packer's
// extract/test commands fill the same record, so both go through one path.
#pragma once

#include <cstdint>

#include "archive/block_format.h"
#include "platform/base.h"
#include "platform/name_list.h"

// How existing output files are treated when no prompt decides.
enum ExtractOverwrite : int {
  OverwriteAsk = 0,   // ask with the replace prompt
  OverwriteAll = 1,   // overwrite without asking
  OverwriteSkip = 2,  // keep existing files, skip the entries
};

struct ExtractOptions {
  char command = 'X';          // 'X' extract with paths; 'T' decode and check, write nothing
  NameList fileMasks;          // masks that select files ("*" when empty)
  NameList excludeMasks;       // entries matching any of these are not selected
  NameList includeMasks;       // when not empty, entries must match one of these
  NameList archiveNames;       // archives to extract, in order
  char password[vek::PasswordSize] = {};  // password for encrypted headers and data
  int overwriteMode = OverwriteAsk;
  int restoreModTime = 4;      // non-zero: modification times are restored
  int restoreCreationTime = 0;
  int restoreAccessTime = 0;
  bool restoreSecurity = true;
  bool shareWrite = false;     // open archives letting others write them too
  // Destination folder prefix (empty: the current folder). Ends with a separator when set.
  char extractPath[vek::NameBufferSize] = {};
  wchar16 extractPathW[vek::NameBufferSize] = {};

  ~ExtractOptions();  // wipes the password
};
