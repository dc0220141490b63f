// Turns the paths given on the command line into the ordered list of entries to archive.
// A folder argument contributes its contents (names relative to it); a file argument
// contributes the file under its own name. Every folder comes before its contents and
// names are sorted byte-wise inside each folder, so the same tree always gives the same
// archive.
#pragma once

#include <string>
#include <vector>

#include "vekpack/host_fs.h"

namespace vekpack {

struct SourceEntry {
  std::string path;  // where to read it on this host
  std::string name;  // archived name, '\' separated, UTF-8
  HostEntry info;
};

struct SourceList {
  std::vector<SourceEntry> entries;
  std::vector<std::string> warnings;  // things left out, one line each
};

// Throws PackError for a missing argument, an unreadable folder or a duplicate name.
SourceList collectSources(const std::vector<std::string>& paths);

}  // namespace vekpack
