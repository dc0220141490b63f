// Matching archive names against masks: the wildcard matcher ('*', '?', and
// the '.' rules of DOS-style masks) and the path-aware comparison modes used
// to select entries. Comparisons ignore case unless MatchCaseSensitive is set.
#pragma once

enum MatchMode : int {
  MatchNames = 0,        // last components only
  MatchPath = 1,         // same folder part
  MatchExactPath = 2,    // same folder part, no prefix match
  MatchSubpath = 3,      // mask folder is a prefix of the name's folder
  MatchWildSubpath = 4,  // as subpath; wildcard masks match in any subfolder
  MatchCaseSensitive = 0x40000000,  // high bit: compare case-sensitively
};

// Whole-string wildcard match of pattern against text.
bool wildcardMatch(const char* pattern, const char* text, bool caseSensitive);
// Compares an archive name with a mask in the given mode.
bool compareWithMask(const char* mask, const char* name, int mode);
