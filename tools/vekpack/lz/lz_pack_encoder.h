// The LZ compressor behind the packer's Encoder interface (levels 1..5, solid streams).
#pragma once

#include <memory>
#include <vector>

#include "vekpack/compress.h"

namespace vekpack::lz {

std::unique_ptr<Encoder> makeLzEncoder(const PackOptions& options);

// A service block's data (comment, streams) packed on its own, never solid.
std::vector<uint8_t> packServiceData(const std::vector<uint8_t>& bytes, int level);

}  // namespace vekpack::lz
