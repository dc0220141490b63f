// The destination that the script's "Path" proposes, and the registry value name under
// which a chosen destination is remembered. Text work only; the registry calls are in
// the Windows module.
#pragma once

#include <cstddef>

// value as written in the script; programFiles: the system's Program Files folder, or null
// when unknown. ".\x" stays relative, "\x" and "D:..." are taken as written, anything else
// goes below Program Files; surrounding double quotes are dropped.
void ComposeProposedPath(const char* value, const char* programFiles, char* out, size_t outSize);
// True when the path needs the Program Files folder in front of it.
bool NeedsProgramFiles(const char* value);
// Registry value name of a path: every ":", "\\" and "/" becomes "%".
void PathValueName(const char* path, char* out, size_t outSize);
