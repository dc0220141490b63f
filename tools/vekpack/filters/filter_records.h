// Filter records as the packer sends them. The LZ encoder writes code 257 followed by the
// record's bytes (8 bits each); the PPM encoder writes its escape, 3, then the same bytes.
// The writer mirrors the decoder's program list: the first use of a kind sends the
// program, later uses name it by number and leave out what the decoder remembers.
#pragma once

#include <cstdint>
#include <vector>

#include "unpack/filter_standard.h"

namespace vekpack {

// One block the decoder is to run a filter over.
struct PlannedFilter {
  uint64_t start = 0;    // file position of the block
  uint32_t length = 0;   // block length
  zel::StandardFilter kind = zel::StandardFilter::None;
  uint32_t channels = 0;  // Delta: bytes per row of the table
  const std::vector<uint8_t>* customProgram = nullptr;  // a program of our own instead of a kind
  std::vector<uint8_t> extraData;  // custom programs: bytes for the global area at 0x40
};

class FilterRecordWriter {
 public:
  // The decoder forgets its programs at the start of every non-solid file; so must we.
  void reset();
  // The bytes after code 257 for `filter`, whose block begins `distance` bytes after the
  // position the decoder has reached when it reads the record.
  std::vector<uint8_t> record(const PlannedFilter& filter, uint32_t distance);

 private:
  struct Known {
    const std::vector<uint8_t>* program;
    uint32_t lastLength;
  };
  std::vector<Known> programs_;
  uint32_t lastIndex_ = 0;
};

}  // namespace vekpack
