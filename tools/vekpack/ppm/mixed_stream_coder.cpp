// LZ and PPM blocks in one stream (see mixed_stream_coder.h).
#include "vekpack/ppm/mixed_stream_coder.h"

#include "vekpack/pack_error.h"
#include "vekpack/ppm/ppm_encoder.h"

namespace vekpack::ppm {

// Both coders get the shared planner with RecordsOnly: they only emit records it has due. This
// class does the planning itself in codeStretch, so the planner is fed once per byte.
MixedStreamCoder::MixedStreamCoder(const PackOptions& options, const PpmParams& params)
    : filters_(options),
      lz_(options.level, &filters_, FilterUse::RecordsOnly),
      ppm_(params, {}, &filters_, FilterUse::RecordsOnly) {
  // Reserving the full stretch up front means the appends in write never reallocate.
  stretch_.reserve(kStretch);
}

void MixedStreamCoder::beginFile(bool solid) {
  lz_.beginFile(solid);
  ppm_.startFile(solid);
  filters_.beginFile(solid);
  // Resetting the kind to None makes the first stretch of every file go through switchTo, even
  // when the last file ended in the same kind.
  kind_ = Kind::None;
  stretch_.clear();
  fileOffset_ = 0;
}

// For example, 100 KiB written into an empty stretch codes 64 KiB at once and keeps 36 KiB until
// more data comes or endFile runs.
void MixedStreamCoder::write(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  while (size > 0) {
    size_t take = kStretch - stretch_.size();
    if (take > size) take = size;
    stretch_.insert(stretch_.end(), data, data + take);
    data += take;
    size -= take;
    if (stretch_.size() == kStretch) codeStretch(out);
  }
}

void MixedStreamCoder::endFile(std::vector<uint8_t>& out) {
  if (!stretch_.empty()) codeStretch(out);
  // An empty file never chose a kind, so it ends through LZ.
  if (kind_ == Kind::Ppm) {
    ppm_.endFile();
    if (!ppm_.ok()) throw PackError("PPM coding failed", ExitFatal);
    drainPpm(out);
  } else {
    lz_.endFile(out);
  }
}

void MixedStreamCoder::codeStretch(std::vector<uint8_t>& out) {
  uint8_t* bytes = stretch_.data();
  size_t size = stretch_.size();
  Kind want = looksLikeText(bytes, size) ? Kind::Ppm : Kind::Lz;
  // A short piece of less than 4 KiB keeps the kind already in use. A file's very first stretch,
  // where the kind is still None, always goes by how it looks.
  if (kind_ != Kind::None && size < kShortestSwitch) want = kind_;
  if (want != kind_) switchTo(want, out);
  (kind_ == Kind::Ppm ? counts_.ppmStretches : counts_.lzStretches)++;

  // Filters are planned once, over the bytes both coders see.
  filters_.prepare(bytes, size, fileOffset_);
  // The offset is moved only after prepare, which needs the stretch's starting position.
  fileOffset_ += size;
  if (kind_ == Kind::Ppm) {
    ppm_.write(bytes, size);
    drainPpm(out);
    // The coder that did not code the stretch still takes its bytes, so later matches of either
    // kind can reach back into them.
    lz_.follow(bytes, size);
  } else {
    lz_.write(bytes, size, out);
    ppm_.appendHistory(bytes, size);
  }
  stretch_.clear();
}

void MixedStreamCoder::switchTo(Kind kind, std::vector<uint8_t>& out) {
  if (kind_ != Kind::None) counts_.switches++;
  if (kind == Kind::Ppm) {
    // Also at the start of a file: the previous file may have left LZ tables in force.
    lz_.handOver(out);
    // Inside, beginBlock forces a model restart when no model exists yet or after a non-solid file
    // start.
    if (!ppm_.beginBlock(false)) throw PackError("Not enough memory for the PPM model", ExitMemory);
    drainPpm(out);
  } else if (kind_ == Kind::Ppm) {
    ppm_.endBlock();
    if (!ppm_.ok()) throw PackError("PPM coding failed", ExitFatal);
    drainPpm(out);
  }
  kind_ = kind;
}

// Moves everything PPM has produced so far into out and empties PPM's buffer, so no byte is sent
// twice.
void MixedStreamCoder::drainPpm(std::vector<uint8_t>& out) {
  std::vector<uint8_t>& packed = ppm_.packed();
  out.insert(out.end(), packed.begin(), packed.end());
  packed.clear();
}

}  // namespace vekpack::ppm
