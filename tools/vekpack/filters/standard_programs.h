// Program bytes for the standard filters. The decoder recognises a standard filter by the
// program's length and CRC-32 alone and checks its XOR checksum byte, so the body can be
// anything: ours is a short text naming the filter, and a few trailing bytes are solved
// (a linear system over GF(2)) so that the checksum and the CRC come out as required.
#pragma once

#include <cstdint>
#include <vector>

#include "unpack/filter_standard.h"

namespace vekpack {

// The bytes to send for a standard filter kind (computed once, then cached).
const std::vector<uint8_t>& standardProgram(zel::StandardFilter kind);

}  // namespace vekpack
