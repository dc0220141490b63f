/*
 * Counts bytes done against a total and, only when enabled and stderr is a terminal, redraws one
 * carriage-return line at most every 100 ms; the destructor clears it.
 */
#include "vekpack/progress.h"

#include <cstdio>

#include "vekpack/host_fs.h"

namespace vekpack {

Progress::Progress(bool enabled, uint64_t total)
    : active_(enabled && isTerminal(2)), total_(total), last_(std::chrono::steady_clock::now()) {}

Progress::~Progress() { done(); }

void Progress::advance(uint64_t bytes) {
  done_ += bytes;
  if (!active_) return;
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  draw();
}

void Progress::draw() {
  // A zero total shows 100%, and a count past the total is capped at 100%.
  unsigned percent = total_ == 0 ? 100 : unsigned(done_ >= total_ ? 100 : done_ * 100 / total_);
  std::string shown = name_.size() > 60 ? "..." + name_.substr(name_.size() - 57) : name_;
  std::fprintf(stderr, "\r%3u%% %-60s", percent, shown.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void Progress::done() {
  if (!drawn_) return;
  // The 66 blanks cover the 65 characters draw writes after the carriage return.
  std::fprintf(stderr, "\r%-66s\r", "");
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace vekpack
