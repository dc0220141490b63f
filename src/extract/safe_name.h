// Turning a name stored in an archive into a relative output path that cannot
// leave the destination folder, whatever the archive holds: drive, server and
// root prefixes and parent references are dropped, and characters that would
// change what the path means (stream colons, control codes) are replaced.
#pragma once

#include "platform/base.h"

// In place; the buffers hold kMaxPath bytes or units.
void makeSafeName(char* name);
void makeSafeNameW(wchar16* name);
