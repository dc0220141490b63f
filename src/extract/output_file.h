// Creating the file an entry is extracted into, after settling what to do
// when its name is taken: free a name held only as another file's short
// (8.3) alias, then overwrite, skip, rename or cancel as the replace prompt
// (or the options' overwrite mode) says, creating missing folders on retry.
#pragma once

#include <cstdint>

#include "extract/extract_options.h"
#include "platform/base.h"

class DiskFile;

// With a file object, true means the file is created and open for writing.
// Without one, true means the name has been cleared (the existing file
// deleted). name (and wideName when given) are 1,024-unit buffers that a
// rename answer may change.
bool createOutputFile(const ExtractOptions& options, DiskFile* file, char* name, wchar16* wideName,
                      int mode, bool& userRejected, uint64_t unpackedSize, uint32_t dosTime);

// Frees a name that exists only as the short alias of another file in the same
// folder by moving that file away and back. True when something was freed.
bool freeShortName(const char* name, const wchar16* wideName);
