// Writes one Vek archive (optionally behind a module, making an installer): marker, main
// block, the comment as a "CMT" service block, one block per folder and file, end block.
// The result appears under its name only when complete.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vekpack/options.h"
#include "vekpack/source_tree.h"

namespace vekpack {

// The marker must begin at or before this offset for the module to find it.
constexpr uint64_t kMaxMarkerOffset = 524272;

struct WriteSummary {
  uint64_t files = 0, folders = 0;
  uint64_t unpackedBytes = 0, packedBytes = 0;
  uint64_t archiveSize = 0;
  uint64_t markerOffset = 0;
  std::vector<std::string> warnings;
};

// Throws PackError; nothing is left at `archive` (or the old file stays) on failure.
WriteSummary writeArchive(const std::string& archive, const std::vector<SourceEntry>& entries,
                          const PackOptions& options);

// The comment text as stored: bytes as given, or UTF-16LE (attribute bit 0x01) for a text
// with a UTF-16LE byte-order mark or with non-ASCII UTF-8.
struct CommentData {
  std::vector<uint8_t> bytes;
  bool utf16 = false;
};
CommentData prepareComment(const std::vector<uint8_t>& fileBytes);

}  // namespace vekpack
