// Security descriptors and alternate data streams are Windows-only and not
// restored by this build; their blocks are passed over without a code.
#include "extract/service_blocks.h"

void applyServiceBlock(const ExtractOptions& options, ArchiveReader& reader, const char* name,
                       const wchar16* wideName) {
  (void)options, (void)reader, (void)name, (void)wideName;
}
