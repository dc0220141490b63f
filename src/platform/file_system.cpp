// The system-independent half of the file-system helpers: folder scans, single lookups
// and the folder-by-folder creation of a path, on top of the form's FindEntry and
// MakeDirectory.
#include "platform/file_system.h"

#include <cstring>

#include "platform/charsets.h"
#include "platform/native_io.h"
#include "platform/paths.h"

// The constructor leaves both patterns empty, so NextEntry returns false until SetPattern is
// called, and the handle is kNoSearch, so no search is open.
FolderScan::FolderScan() : first(true), handle(kNoSearch) {
  pattern[0] = 0;
  widePattern[0] = 0;
}

// Closes a search still open when the caller stops the scan before it runs out.
FolderScan::~FolderScan() {
  if (handle != kNoSearch) CloseSearch(handle);
}

void FolderScan::SetPattern(const char* p) {
  CopyString(pattern, p);
  // The UTF-16 pattern is converted only while it is still empty, and a failed conversion leaves
  // it empty.
  if (widePattern[0] == 0 && !AnsiToWide(pattern, widePattern, kMaxPath)) widePattern[0] = 0;
  // Makes the next NextEntry start a new search with this pattern.
  first = true;
}

bool FolderScan::NextEntry(FoundEntry& entry) {
  if (pattern[0] == 0 && widePattern[0] == 0) return false;
  for (;;) {
    if (first) {
      // A scan set up again starts a fresh search.
      if (handle != kNoSearch) CloseSearch(handle);
      // The handle from the first match is kept for the later calls, and kNoSearch means nothing
      // matched.
      handle = FindEntry(kNoSearch, pattern, widePattern, entry);
      if (handle == kNoSearch) return false;
    } else {
      if (handle == kNoSearch || FindEntry(handle, pattern, widePattern, entry) == kNoSearch) return false;
    }
    entry.isFolder = IsFolderAttr(entry.attributes);
    first = false;
    // entry.name carries the pattern's folder part, so only the name part is compared: "dir\\.."
    // is tested as "..".
    const char* n = NameStart(entry.name);
    // "." and ".." are skipped by looping on to the next entry.
    if (std::strcmp(n, ".") != 0 && std::strcmp(n, "..") != 0) return true;
  }
}

// A name with wildcards is refused so it cannot match some other entry, and the search is closed
// at once because only the first match is used.
bool FindOne(const char* name, const wchar16* wide, FoundEntry& entry) {
  if (HasWildcards(name, wide)) return false;
  SearchHandle h = FindEntry(kNoSearch, name, wide, entry);
  if (h == kNoSearch) return false;
  CloseSearch(h);
  entry.isFolder = IsFolderAttr(entry.attributes);
  return true;
}

bool PathExists(const char* name, const wchar16* wide) { return ReadAttributes(name, wide) != kInvalidAttributes; }

void CreateFolders(const char* path, const wchar16* wide, bool skipLast) {
  // '\\' always splits the path, and '/' splits it only where the host says so.
  bool slash = NativeSplitsAtSlash();
  auto splits = [slash](unsigned c) { return c == '\\' || (slash && c == '/'); };
  char narrowPart[kMaxPath];
  wchar16 widePart[kMaxPath];
  if (wide != nullptr && wide[0] != 0) {
    // Walk the UTF-16 path; the narrow twin follows character by character while it lasts.
    const char* n = path;
    size_t nBytes = 0;
    size_t i = 0;
    for (; i < kMaxPath && wide[i] != 0; i++) {
      if (splits(wide[i])) {
        std::memcpy(widePart, wide, i * sizeof(wchar16));
        widePart[i] = 0;
        // The narrow prefix is cut from `path` while its walk has kept pace with the UTF-16 one,
        // and is otherwise converted from the UTF-16 prefix. With "a\\b\\c", the folders "a" and
        // "a\\b" are made.
        if (n != nullptr && nBytes < kMaxPath) {
          std::memcpy(narrowPart, path, nBytes);
          narrowPart[nBytes] = 0;
        } else {
          WideToAnsiCut(widePart, narrowPart, kMaxPath);
        }
        MakeDirectory(narrowPart, widePart, 0);
      }
      // Advance the narrow twin by one character.
      if (n != nullptr && *n != 0 && nBytes < kMaxPath) {
        // With the lead-byte table in use, a double-byte character is one step, so nBytes stays
        // the byte length of the same number of characters.
        const char* next = g_dbcs.inUse ? NextChar(n) : n + 1;
        nBytes += size_t(next - n);
        n = next;
      } else {
        // Once the narrow path ends early or grows too long, it is dropped for the rest of the
        // walk.
        n = nullptr;
      }
    }
    // A path ending in a separator already had its last folder made at that separator.
    if (!skipLast && i > 0 && !splits(wide[i - 1])) MakeDirectory(path, wide, 0);
    return;
  }
  size_t i = 0;
  // The path is stepped by character so a trail byte is never taken for a separator.
  for (; i < kMaxPath && path[i] != 0; i = size_t((g_dbcs.inUse ? NextChar(path + i) : path + i + 1) - path)) {
    if (splits(static_cast<unsigned char>(path[i]))) {
      std::memcpy(narrowPart, path, i);
      narrowPart[i] = 0;
      MakeDirectory(narrowPart, nullptr, 0);
    }
  }
  if (!skipLast && i > 0) {
    // The whole last character is tested, not a trail byte.
    const char* last = LastCharStart(path);
    if (!splits(static_cast<unsigned char>(*last))) MakeDirectory(path, nullptr, 0);
  }
}
