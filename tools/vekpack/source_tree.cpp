// Depth-first walk with sorted folder listings. Links to folders are not followed (they
// could loop or duplicate a tree); they and special files are left out with a warning.
#include "vekpack/source_tree.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "vekpack/pack_error.h"

namespace vekpack {

namespace {

// Windows cannot hold such a name as given: the installer would have to change it.
bool windowsObjects(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 || std::strchr("<>:\"|?*", c)) return true;
  if (name.back() == '.' || name.back() == ' ') return true;
  std::string stem = name.substr(0, name.find('.'));
  for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                         "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                         "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  for (const char* d : kDevices)
    if (stem == d) return true;
  return false;
}

std::string lowerAscii(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

class Walker {
 public:
  explicit Walker(SourceList& list) : list_(list) {}

  void add(const std::string& path, const std::string& name, const HostEntry& info) {
    if (!seen_.insert(name).second) throw PackError("Duplicate name in the archive: " + name, ExitFatal);
    // Names are compared without case on Windows: the second would replace the first.
    if (!seenFolded_.insert(lowerAscii(name)).second)
      list_.warnings.push_back("Differs only in case from an earlier name (one replaces the other on Windows): " + name);
    std::string last = name.substr(name.rfind('\\') == std::string::npos ? 0 : name.rfind('\\') + 1);
    if (windowsObjects(last))
      list_.warnings.push_back("Not a valid Windows name, the installer will change it: " + name);
    list_.entries.push_back(SourceEntry{path, name, info});
  }

  void walkFolder(const std::string& path, const std::string& prefix) {
    std::vector<std::string> names = listFolder(path);
    std::sort(names.begin(), names.end());
    for (const std::string& child : names) {
      // '\' separates folders inside the archive, so it cannot be part of a name.
      if (child.find('\\') != std::string::npos)
        throw PackError("Cannot store a name containing '\\': " + joinPath(path, child), ExitFatal);
      std::string childPath = joinPath(path, child);
      std::string childName = prefix.empty() ? child : prefix + "\\" + child;
      HostEntry info = inspect(childPath);
      switch (info.kind) {
        case EntryKind::File:
          add(childPath, childName, info);
          break;
        case EntryKind::Folder:
          add(childPath, childName, info);
          walkFolder(childPath, childName);
          break;
        case EntryKind::LinkToFolder:
          list_.warnings.push_back("Link to a folder not followed: " + childPath);
          break;
        case EntryKind::Other:
          list_.warnings.push_back("Not a regular file or folder, left out: " + childPath);
          break;
        case EntryKind::Missing:
          list_.warnings.push_back("Vanished while reading the folder: " + childPath);
          break;
      }
    }
  }

 private:
  SourceList& list_;
  std::set<std::string> seen_, seenFolded_;
};

}  // namespace

SourceList collectSources(const std::vector<std::string>& paths) {
  SourceList list;
  Walker walker(list);
  for (const std::string& path : paths) {
    HostEntry info = inspect(path);
    switch (info.kind) {
      case EntryKind::File:
        walker.add(path, baseName(path), info);
        break;
      case EntryKind::Folder:
      case EntryKind::LinkToFolder:  // named explicitly: the user means its contents
        walker.walkFolder(path, "");
        break;
      case EntryKind::Other:
        throw PackError("Not a regular file or folder: " + path, ExitOpen);
      case EntryKind::Missing:
        throw PackError("Cannot find " + path, ExitOpen);
    }
  }
  return list;
}

}  // namespace vekpack
