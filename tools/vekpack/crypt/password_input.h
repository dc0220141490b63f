// Where `vekpack create` gets its password: a no-echo prompt on the terminal (typed
// twice), the first line of a file, or an environment variable. Never the command line:
// other users of the machine can read every process's arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vekpack/options.h"

namespace vekpack {

// The password for options (options.password when already set), checked: not empty,
// valid UTF-8, at most kMaxPasswordUnits UTF-16 units. Throws PackError otherwise.
std::string resolvePassword(const PackOptions& options);

// The first line of a password file (without its line end). Throws PackError when the
// file cannot be read.
std::string passwordFromFile(const std::string& path);

// The password as the key derivation hashes it: UTF-16 little-endian bytes.
std::vector<uint8_t> passwordUtf16(const std::string& utf8);

}  // namespace vekpack
