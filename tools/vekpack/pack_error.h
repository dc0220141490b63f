// The packer's one failure path: every error becomes a PackError carrying a one-line
// message (naming the file involved) and the exit code the module would use for it.
// The command layer catches it, removes any half-written output and prints the line.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/errors.h"

namespace vekpack {

class PackError : public std::runtime_error {
 public:
  PackError(const std::string& message, int exitCode = ExitFatal)
      : std::runtime_error(message), code_(exitCode) {}
  int exitCode() const { return code_; }

 private:
  int code_;
};

}  // namespace vekpack
