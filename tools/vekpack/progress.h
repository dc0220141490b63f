// A one-line progress display for long work: percentage and the current name, redrawn at
// most ten times a second, and only when stderr is a terminal (never in logs or pipes).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vekpack {

class Progress {
 public:
  // enabled: the caller wants progress at all (not -q); it still shows only on a terminal.
  Progress(bool enabled, uint64_t total);
  ~Progress();
  void setName(const std::string& name) { name_ = name; }
  void advance(uint64_t bytes);
  // Clears the line.
  void done();

 private:
  void draw();
  bool active_;
  uint64_t total_, done_ = 0;
  std::string name_;
  std::chrono::steady_clock::time_point last_;
  bool drawn_ = false;
};

}  // namespace vekpack
