// Mask matching for entry selection. Characters are compared one by one with
// simple upper-casing; whole strings go through the locale-aware comparison.
#include "extract/name_match.h"

#include <cstring>

#include "platform/paths.h"

namespace {

// Upper-casing covers ASCII letters only; bytes above 127 are compared unchanged.
unsigned upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

bool sameChar(char a, char b, bool caseSensitive) {
  return caseSensitive ? a == b : upper(static_cast<unsigned char>(a)) == upper(static_cast<unsigned char>(b));
}

bool sameString(const char* a, const char* b, bool caseSensitive) {
  return caseSensitive ? std::strcmp(a, b) == 0 : CompareNoCase(a, b) == 0;
}

bool startsWith(const char* s, const char* prefix, size_t n, bool caseSensitive) {
  // A shorter string fails before the compare, so no bytes past its end are read.
  if (std::strlen(s) < n) return false;
  return caseSensitive ? std::strncmp(s, prefix, n) == 0 : CompareNoCaseN(s, prefix, n) == 0;
}

bool hasWildcard(const char* s) { return std::strpbrk(s, "*?") != nullptr; }

// The part of a path up to and including its last separator.
size_t pathLength(const char* s) {
  // Example: for "a\\b\\c.txt", n ends at 4, just after the second separator.
  size_t n = 0;
  for (size_t i = 0; s[i]; i++)
    if (IsSeparator(static_cast<unsigned char>(s[i]))) n = i + 1;
  return n;
}

}  // namespace

// Literal characters and '?' are matched in the loop, while '*' recurses over each remaining
// suffix. A '.' in the pattern that meets the end of the text is skipped, so "abc." matches "abc".
bool wildcardMatch(const char* pattern, const char* text, bool caseSensitive) {
  for (;;) {
    const char p = *pattern;
    const char t = *text;
    if (p == 0) return t == 0;
    if (p == '?') {
      if (t == 0) return false;
      pattern++, text++;
      continue;
    }
    if (p == '*') {
      pattern++;
      if (*pattern == 0) return true;
      if (*pattern == '.') {
        // "*.*" matches any rest, "*." a rest without an extension.
        if (pattern[1] == '*' && pattern[2] == 0) return true;
        if (pattern[1] == 0) {
          const char* dot = std::strchr(text, '.');
          // Example: with "*.", both "readme" and "readme." match, but "a.txt" does not.
          return dot == nullptr || dot[1] == 0;
        }
        // Any other "*.ext": tried at every position below, so "*.txt"
        // also matches "a.b.txt".
      }
      // Every non-empty suffix of the text is tried; the case where the rest of the pattern is
      // empty was already handled above.
      for (; *text; text++)
        if (wildcardMatch(pattern, text, caseSensitive)) return true;
      return false;
    }
    if (p == '.' && t == 0) {
      pattern++;
      continue;
    }
    if (!sameChar(p, t, caseSensitive)) return false;
    pattern++, text++;
  }
}

// The case bit is split from the mode first. Then a mask that is a whole leading path matches:
// "docs" matches "docs" and "docs\\a.txt" but not "docs2". After that the folder parts are
// compared by mode, and finally the last components are matched as wildcards.
bool compareWithMask(const char* mask, const char* name, int mode) {
  const bool caseSensitive = (mode & MatchCaseSensitive) != 0;
  mode &= ~MatchCaseSensitive;
  if (mode != MatchNames) {
    const size_t maskLength = std::strlen(mask);
    if (mode != MatchExactPath && startsWith(name, mask, maskLength, caseSensitive)) {
      const unsigned char next = static_cast<unsigned char>(name[maskLength]);
      if (next == 0 || IsSeparator(next)) return true;
    }
    char maskPath[kMaxPath], namePath[kMaxPath];
    const size_t mp = pathLength(mask), np = pathLength(name);
    // Folder parts of kMaxPath or more bytes never match.
    if (mp >= kMaxPath || np >= kMaxPath) return false;
    std::memcpy(maskPath, mask, mp), maskPath[mp] = 0;
    std::memcpy(namePath, name, np), namePath[np] = 0;
    // A mask equal to the name's folder part matches, so "docs\\" matches "docs\\a.txt".
    if (sameString(mask, namePath, caseSensitive)) return true;
    if (mode == MatchPath || mode == MatchExactPath) {
      if (!sameString(maskPath, namePath, caseSensitive)) return false;
    } else {
      // In wild-subpath mode, a wildcard in the mask's folder part means the whole name is matched
      // as one wildcard pattern.
      if (hasWildcard(maskPath)) return wildcardMatch(mask, name, caseSensitive);
      // The mask's folder must be a prefix of the name's folder. An empty mask folder passes any
      // folder, so "*.txt" matches "a\\b.txt".
      if (mode == MatchSubpath || hasWildcard(mask)) {
        if (mp != 0 && !startsWith(namePath, maskPath, mp, caseSensitive)) return false;
      } else if (!sameString(maskPath, namePath, caseSensitive)) {
        return false;
      }
    }
  }
  const char* maskName = NameStart(mask);
  const char* entryName = NameStart(name);
  // Names whose last component starts with "__vek_", in any case, never match.
  if (startsWith(entryName, "__vek_", 6, false)) return false;
  return wildcardMatch(maskName, entryName, caseSensitive);
}
