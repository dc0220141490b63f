#include "vekpack/filters/stream_filters.h"

#include "vekpack/filters/custom_filter.h"
#include "vekpack/pack_error.h"

namespace vekpack {

StreamFilters::StreamFilters(const PackOptions& options) {
  if (!parseFilterMode(options.filterMode, settings_))
    throw PackError("Bad value '" + options.filterMode + "' for --filter", ExitFatal);
  if (!options.filterProgramFile.empty()) settings_.custom = loadCustomFilter(options.filterProgramFile);
}

void StreamFilters::beginFile(bool solid) {
  if (!solid) writer_.reset();
  due_.clear();
  code_.clear();
  planned_ = 0;
}

void StreamFilters::prepare(uint8_t* data, size_t size, uint64_t fileOffset) {
  if (!enabled()) return;
  // The headers are in the first piece; later pieces of the file go by what they said.
  if (fileOffset == 0) code_ = peCodeSections(data, size);
  for (PlannedFilter& f : planFilters(data, size, fileOffset, settings_, &code_)) {
    f.start += fileOffset;
    due_.push_back(f);
    planned_++;
  }
}

bool StreamFilters::recordDue(uint64_t position, uint32_t length, std::vector<uint8_t>& record) {
  // A block must be announced before the decoder writes its first byte; the record
  // names the block by its distance from there.
  if (due_.empty() || due_.front().start >= position + length) return false;
  const PlannedFilter f = due_.front();
  due_.pop_front();
  if (f.start < position)  // its bytes were coded without it: the stream would be wrong
    throw PackError("internal error: a filter block was passed without its record", ExitFatal);
  record = writer_.record(f, uint32_t(f.start - position));
  return true;
}

}  // namespace vekpack
