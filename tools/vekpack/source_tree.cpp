// Depth-first walk with sorted folder listings. Links to folders are not followed (they
// could loop or duplicate a tree); they and special files are left out with a warning.
#include "vekpack/source_tree.h"

#include <algorithm>
#include <set>

#include "vekpack/pack_error.h"

namespace vekpack {

namespace {

class Walker {
 public:
  explicit Walker(SourceList& list) : list_(list) {}

  void add(const std::string& path, const std::string& name, const HostEntry& info) {
    if (!seen_.insert(name).second) throw PackError("Duplicate name in the archive: " + name, ExitFatal);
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
  std::set<std::string> seen_;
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
