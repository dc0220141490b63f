// Codes one packed stream with LZ and PPM blocks side by side: every stretch of 64 KiB
// goes to the coder that suits it (PPM for text-like bytes, LZ for the rest), so a file
// that holds text and binary parts switches inside itself, and a solid stream mixes
// text and binary files. Both coders follow every byte, so matches of either kind reach
// back into bytes the other one coded, exactly as the decoder's shared window allows.
//
// The hand-overs are the stream's own: LZ -> PPM ends the LZ block with "new block header
// follows" and starts a PPM block (continuing the model once there is one); PPM -> LZ
// ends the PPM block with escape + 0 and sends full LZ tables. A file of a solid stream
// that opens with PPM after an LZ file ends that file's tables the same way. One filter
// planner serves both coders, so records and program numbers stay in one sequence.
#pragma once

#include <cstdint>
#include <vector>

#include "vekpack/filters/stream_filters.h"
#include "vekpack/lz/lz_encoder.h"
#include "vekpack/options.h"
#include "vekpack/ppm/ppm_file_coder.h"

namespace vekpack::ppm {

class MixedStreamCoder {
 public:
  // LZ at options.level; PPM with `params`.
  MixedStreamCoder(const PackOptions& options, const PpmParams& params);

  // solid: the file continues the previous one's stream.
  void beginFile(bool solid);
  // Packed bytes may be appended to out. Throws PackError when the model memory cannot
  // be had.
  void write(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
  // Codes the rest and the end of the file's data.
  void endFile(std::vector<uint8_t>& out);

  // Stretches coded by each kind and switches between them, over all files so far.
  struct Counts {
    uint64_t lzStretches = 0, ppmStretches = 0, switches = 0;
  };
  const Counts& counts() const { return counts_; }

  // Bytes judged together; a shorter last piece of a file keeps the kind in use.
  static constexpr size_t kStretch = 64 * 1024;
  static constexpr size_t kShortestSwitch = 4 * 1024;

 private:
  enum class Kind { None, Lz, Ppm };

  void codeStretch(std::vector<uint8_t>& out);
  void switchTo(Kind kind, std::vector<uint8_t>& out);
  void drainPpm(std::vector<uint8_t>& out);

  StreamFilters filters_;
  lz::LzEncoder lz_;
  PpmFileCoder ppm_;
  Kind kind_ = Kind::None;  // kind of the block in use in the current file
  std::vector<uint8_t> stretch_;
  uint64_t fileOffset_ = 0;  // file position of stretch_[0]
  Counts counts_;
};

}  // namespace vekpack::ppm
