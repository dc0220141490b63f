// The command line of the installer: the tail handed on to the programs the script starts,
// and the silent switch found in it.
#pragma once

#include <cstddef>

// tail: from the first " /" after the program name on (empty when none, or when it holds
// only blanks), cut to tailSize - 1. Returns true when the tail holds the silent switch:
// "/s", "/S" (or "-s" at the start or after a blank) outside double quotes, followed by
// the end or a blank.
bool ParseCommandLine(const char* commandLine, char* tail, size_t tailSize);
