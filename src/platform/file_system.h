// File-system operations by name: walking the entries that match a pattern, looking up
// one entry, attributes, folders (one or every folder along a path), deletion, absolute
// paths and folder times. Each takes a narrow name and an optional UTF-16 name and uses
// the wide system call only when UseWide() says so.
#pragma once

#include <cstdint>

#include "platform/base.h"
#include "platform/time_stamp.h"

// Attribute bits as the system reports them.
constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;

struct FoundEntry {
  char name[kMaxPath];         // the pattern's folder part + the entry's name
  wchar16 wideName[kMaxPath];  // the same in UTF-16; empty for plain-ASCII names
  uint64_t size;
  uint32_t attributes;
  uint32_t dosTime;            // modification time, packed
  bool isFolder;
  TimeStamp modified, created, accessed;
  char shortName[kMaxPath];    // the alternate 8.3 name (empty on the host)
  FileTime creationTime, accessTime, writeTime;  // as reported by the system (UTC)
};

// An open search of the system, or kNoSearch.
typedef intptr_t SearchHandle;
constexpr SearchHandle kNoSearch = -1;

// A first search (handle kNoSearch) or the next one. Returns the search handle, or
// kNoSearch when nothing (more) was found; the caller closes a returned handle.
SearchHandle FindEntry(SearchHandle handle, const char* pattern, const wchar16* widePattern, FoundEntry& entry);
void CloseSearch(SearchHandle handle);

// Walks the entries matching a pattern ("dir\\*"); never yields "." or "..".
class FolderScan {
 public:
  FolderScan();
  ~FolderScan();
  FolderScan(const FolderScan&) = delete;
  FolderScan& operator=(const FolderScan&) = delete;

  void SetPattern(const char* pattern);
  bool NextEntry(FoundEntry& entry);

  char pattern[kMaxPath];
  wchar16 widePattern[kMaxPath];
  bool first;
  SearchHandle handle;
};

// One entry by exact name; a name with wildcards finds nothing.
bool FindOne(const char* name, const wchar16* wide, FoundEntry& entry);

enum FolderResult { FolderCreated = 0, FolderFailed = 1, FolderMissingPath = 2 };
FolderResult MakeDirectory(const char* name, const wchar16* wide, uint32_t attributes);
// Every folder along a path from the outermost; the last part too unless `skipLast`.
void CreateFolders(const char* path, const wchar16* wide, bool skipLast);
// Folder times (null or year-0 values are left alone); a read-only folder stays read-only.
void SetFolderTimes(const char* name, const TimeStamp* modified, const TimeStamp* created,
                    const TimeStamp* accessed);

bool PathExists(const char* name, const wchar16* wide);
inline bool IsFolderAttr(uint32_t a) { return a != kInvalidAttributes && (a & kAttrDirectory) != 0; }
uint32_t ReadAttributes(const char* name, const wchar16* wide);
bool WriteAttributes(const char* name, const wchar16* wide, uint32_t attributes);
inline bool ClearAttributes(const char* name, const wchar16* wide) { return WriteAttributes(name, wide, 0); }
bool DeleteByName(const char* name, const wchar16* wide);
// Removes an empty folder.
bool RemoveFolder(const char* name, const wchar16* wide);
// Absolute form of `src` into `dst` (kMaxPath bytes; may be the same buffer). On failure
// `dst` keeps `src`.
void FullPathOf(const char* src, char* dst);

// On the host, names use '\\' inside the program (as archives do); this is the one place
// where a name becomes a path the host system takes: every '\\' becomes '/'. `out` holds
// kMaxPath bytes. The Windows form copies the name unchanged.
const char* HostPath(const char* name, const wchar16* wide, char* out);
