// Codes the bytes of files as PPM blocks: literals through the model, long repeats of
// earlier data as escape matches and long runs of one byte as escape repeats where they
// pay, filter records in PPM form, end of data. In a solid stream the model, the escape
// character and the match history carry from file to file, and each later file opens
// with a block start that continues the model.
#pragma once

#include <cstdint>
#include <vector>

#include "vekpack/filters/stream_filters.h"
#include "vekpack/ppm/ppm_stream_encoder.h"

namespace vekpack::ppm {

// When an escape code is used instead of coding bytes through the model.
struct PpmParseSettings {
  uint32_t minMatch = 64;  // shortest copy of earlier data coded as a match
  uint32_t minRun = 128;   // shortest run of the previous byte coded as a repeat
};

class PpmFileCoder {
 public:
  // `filters` (optional, not owned) plans filter blocks over the bytes written and
  // supplies the records to send before them.
  explicit PpmFileCoder(const PpmParams& params, const PpmParseSettings& parse = {},
                        StreamFilters* filters = nullptr, FilterUse use = FilterUse::Prepare);
  ~PpmFileCoder();
  PpmFileCoder(const PpmFileCoder&) = delete;
  PpmFileCoder& operator=(const PpmFileCoder&) = delete;

  // Starts a file. Without `solid` (or when no model exists yet) the model restarts and
  // the escape character is 2 again; with it the model, escape and history continue.
  // `escape` (-1: keep) asks for another escape character in the block start.
  // False when the model memory could not be allocated.
  bool beginFile(bool solid, int escape = -1);
  // The same without the block start: for a file that may open with an LZ block. The
  // first beginBlock afterwards restarts the model when the file is not solid.
  void startFile(bool solid);
  // Feeds bytes; they are coded as soon as enough look-ahead is there. With filters the
  // bytes are filtered first (so the caller's buffer is left as it is).
  void write(const uint8_t* data, size_t size);
  // A filter record (its bytes as in an LZ block) at the current position: everything
  // written before it is coded first.
  void filterRecord(const uint8_t* record, size_t size);
  // Codes the rest and the end of data.
  void endFile();
  // Ends the current PPM block with "a new block header follows" after coding every
  // byte written so far (the caller then writes that header).
  void endBlock();
  // Starts another PPM block within the file (after endBlock): the model continues unless
  // `restart`, and a new escape character may be set.
  bool beginBlock(bool restart, int escape = -1);

  // Bytes that reached the decoder's window by other means (an LZ-coded file of the same
  // solid stream): later matches may refer to them.
  void appendHistory(const uint8_t* data, size_t size);

  // Packed bytes produced so far; the caller moves them out.
  std::vector<uint8_t>& packed() { return packed_; }
  bool ok() const { return stream_.ok(); }
  const PpmModel& model() const { return stream_.model(); }

  // Counts for tests and reports.
  uint64_t matches = 0, repeats = 0;

 private:
  void parse(bool final);
  uint32_t findMatch(size_t pos, size_t end, uint32_t& distance);
  void insertHash(size_t pos);
  void trimHistory();

  PpmParams params_;
  StreamFilters* filters_;
  bool preparesFilters_;
  bool restartDue_ = true;  // the next block start must start a fresh model
  std::vector<uint8_t> record_;
  uint64_t fileStart_ = 0;  // absolute position of the current file's first byte
  PpmParseSettings settings_;
  std::vector<uint8_t> packed_;
  PpmStreamEncoder stream_{packed_};
  // Bytes seen (earlier files of a solid stream too) from absolute position base_ on;
  // cursor_ is the next byte to code, hashed_ the next position to enter the table.
  std::vector<uint8_t> history_;
  uint64_t base_ = 0;
  size_t cursor_ = 0;
  size_t hashed_ = 0;
  std::vector<uint64_t> table_;  // absolute position + 1 of the last occurrence per hash
};

}  // namespace vekpack::ppm
