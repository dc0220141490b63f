// The filters' side of a compressed stream, for the LZ (and PPM) encoder. One object per
// stream, like the encoder itself. Per file: beginFile; then, for each piece of the
// file's bytes before the encoder parses it, prepare (plans blocks and transforms the
// bytes in place); while parsing, before coding the bytes at file position p, ask
// recordsDue(p, n, ...) for the records to send first, and write each as code 257
// followed by its bytes, 8 bits each (PPM: escape, 3, then the bytes).
//
//   filters.beginFile(file.continuesSolid);
//   filters.prepare(buffer, size, fileOffsetOfBuffer);        // before parsing those bytes
//   while (filters.recordDue(pos, tokenLength, record)) emitFilterRecord(record);
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "vekpack/filters/filter_planner.h"
#include "vekpack/filters/filter_records.h"
#include "vekpack/options.h"

namespace vekpack {

// How a coder uses the filters it is given: it begins files and prepares the bytes
// written itself, or another coder of the stream shares them and the caller does both
// (the coder then only sends the records that fall due while it codes).
enum class FilterUse { Prepare, RecordsOnly };

class StreamFilters {
 public:
  // Throws PackError for a --filter value it does not know.
  explicit StreamFilters(const PackOptions& options);
  explicit StreamFilters(const FilterSettings& settings) : settings_(settings) {}

  // A non-solid file starts with no programs known to the decoder.
  void beginFile(bool solid);
  // Plans and transforms data[0, size), which sits at fileOffset in the current file.
  void prepare(uint8_t* data, size_t size, uint64_t fileOffset);
  // The next record to send before the bytes [position, position + length) of the file
  // are coded (position: the next byte the decoder will write). False when none is due.
  bool recordDue(uint64_t position, uint32_t length, std::vector<uint8_t>& record);

  bool enabled() const { return settings_.mode != FilterMode::Off; }
  // Filters planned for the current file so far (statistics, tests).
  size_t plannedCount() const { return planned_; }

 private:
  FilterSettings settings_;
  FilterRecordWriter writer_;
  std::deque<PlannedFilter> due_;
  std::vector<FileRange> code_;  // code sections of a PE file, seen in its first piece
  size_t planned_ = 0;
};

}  // namespace vekpack
