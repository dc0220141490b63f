// Service blocks that follow an extracted file ("ACL" security descriptors,
// "STM" alternate data streams) are applied to that file here.
#pragma once

#include "platform/base.h"

class ArchiveReader;
struct ExtractOptions;

void applyServiceBlock(const ExtractOptions& options, ArchiveReader& reader, const char* name,
                       const wchar16* wideName);
