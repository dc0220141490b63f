// The decoder's filter state: programs the stream has sent, filters waiting for their
// block to be decoded, and the machine that runs them. The LZ and PPM decoders hand over
// each filter record (readFilterRecord) and let the flush run through
// applyPendingFilters, which writes filtered blocks in place of the raw window bytes.
// Records are parsed from a bounded copy; one that announces more than it holds is
// rejected whole, and nothing changes until a record has parsed completely.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "unpack/filter_vm.h"

namespace zel {

constexpr uint32_t kFilterWindowSize = 0x400000;  // the LZ window the filters read
constexpr uint32_t kFilterWindowMask = kFilterWindowSize - 1;

// Where a flush sends its bytes. The decoder implements it.
class FilterOutput {
 public:
  // Window bytes [from, to) (with wrap), unfiltered, capped at the file size.
  virtual void emitRange(uint32_t from, uint32_t to) = 0;
  // Filter output, written as it is and counted in writtenSize.
  virtual void writeFiltered(const uint8_t* data, uint32_t size) = 0;
  // Bytes counted as output for this file so far.
  virtual uint64_t writtenSize() const = 0;

 protected:
  ~FilterOutput() = default;
};

struct FilterProgram {
  VmCode code;
  uint32_t useCount = 0;
};

struct PendingFilter {
  uint32_t filterStart = 0;
  uint32_t filterLength = 0;
  uint32_t useCount = 0;
  bool skipNextFlush = false;
  uint32_t initRegisters[7] = {};
  FilterProgram* program = nullptr;  // owned by the state's program list
  std::vector<uint8_t> globalArea;
  std::vector<uint8_t> programData;
  const uint8_t* output = nullptr;
  uint32_t outputSize = 0;
};

class FilterState {
 public:
  // Reads one record through next(last), which returns the next byte value or -1 (for
  // the LZ stream: 8 bits; for the PPM stream: one decoded symbol); last is true for the
  // record's final byte, which the LZ reader may take even when a refill failed. False
  // ends the file.
  template <class NextByte>
  bool readFilterRecord(NextByte next, uint32_t decodePos, uint32_t flushPos);

  // Parses a record's body and schedules its filter.
  bool addFilter(uint8_t first, const uint8_t* bytes, uint32_t length, uint32_t decodePos, uint32_t flushPos);
  void resetFilters();

  // The flush: writes the ready region [flushPos, decodePos) of window, running every
  // pending filter whose block lies complete inside it. flushPos advances to where
  // writing stopped.
  void applyPendingFilters(const uint8_t* window, uint32_t decodePos, uint32_t& flushPos, FilterOutput& out);

  // Runs one filter on the machine and sets its output; exposed for tests.
  void runFilter(PendingFilter& filter, uint64_t writtenSize);

  // The machine, made on first use (its 256 KiB are only needed once filters appear).
  FilterVm& vm();

 private:
  std::unique_ptr<FilterVm> vm_;
  std::vector<std::unique_ptr<FilterProgram>> filterPrograms_;
  std::vector<std::unique_ptr<PendingFilter>> pendingFilters_;  // null: free slot
  std::vector<uint32_t> lastFilterLengths_;
  uint32_t lastFilterIndex_ = 0;
};

template <class NextByte>
bool FilterState::readFilterRecord(NextByte next, uint32_t decodePos, uint32_t flushPos) {
  int first = next(false);
  if (first < 0) return false;
  uint32_t length = uint32_t(first & 7) + 1;
  if (length == 7) {
    int b = next(false);
    if (b < 0) return false;
    length = uint32_t(b) + 7;
  } else if (length == 8) {
    int high = next(false);
    int low = next(false);
    if (high < 0 || low < 0) return false;
    length = (uint32_t(high) << 8) | uint32_t(low);
  }
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; i++) {
    int b = next(i + 1 == length);
    if (b < 0) return false;
    bytes[i] = uint8_t(b);
  }
  return addFilter(uint8_t(first), bytes.data(), length, decodePos, flushPos);
}

}  // namespace zel
