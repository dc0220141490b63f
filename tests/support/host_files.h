// Reading back what a test wrote to disk, by the name the program gives the file (HostPath
// maps it to the host's file system).
#pragma once

#include <cstdio>
#include <string>

#include "platform/base.h"
#include "platform/file_system.h"

namespace zeltest {

// The whole file, or "<missing>" when it cannot be opened.
inline std::string readFile(const std::string& name) {
  char host[kMaxPath];
  std::FILE* f = std::fopen(HostPath(name.c_str(), nullptr, host), "rb");
  if (f == nullptr) return "<missing>";
  std::string s;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  std::fclose(f);
  return s;
}

}  // namespace zeltest
