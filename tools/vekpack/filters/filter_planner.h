// Choosing where filters help and preparing the data for them. The planner looks at one
// file's bytes: PE executables are filtered over their code sections, other data over
// stretches where E8 calls with plausible targets are dense (x86 code), and fixed-width
// tables with the delta filter when that makes their bytes markedly more predictable.
// Each chosen block is transformed in place and then checked by running the module's own
// built-in filter on a copy; a block that would not come back exactly is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vekpack/filters/filter_records.h"

namespace vekpack {

enum class FilterMode {
  Auto,     // detect
  Off,      // never
  X86,      // x86 call filter over the whole file
  X86Jump,  // x86 call+jump filter over the whole file
  Delta,    // delta filter over the whole file (channels given or detected)
};

struct CustomFilter;

struct FilterSettings {
  FilterMode mode = FilterMode::Auto;
  uint32_t deltaChannels = 0;  // 0: detect
  std::shared_ptr<CustomFilter> custom;  // --filter-program: used instead of the standard filters
};

// Parses the --filter value: auto, off, x86, x86jump, delta or delta:N (N = 1..32).
// False for anything else.
bool parseFilterMode(const std::string& text, FilterSettings& settings);

// A stretch of a file, by file position.
struct FileRange {
  uint64_t begin, end;
};

// Code sections of a PE file (x86 and x64) from its headers, by file position; empty when
// data (the start of a file) is not such a file.
std::vector<FileRange> peCodeSections(const uint8_t* data, size_t size);

// Plans filter blocks for data[0, size) (positions relative to data; `fileOffset` is the
// position of data[0] in its file) and transforms the bytes in place. knownCode: the code
// sections of the whole file when they are known (a PE file read in pieces); otherwise
// the piece itself is examined.
std::vector<PlannedFilter> planFilters(uint8_t* data, size_t size, uint64_t fileOffset,
                                       const FilterSettings& settings,
                                       const std::vector<FileRange>* knownCode = nullptr);

// The forward transforms (exposed for tests and benchmarks).
void x86Encode(uint8_t* block, uint32_t length, uint32_t fileOffset, bool jumps);
void deltaEncode(uint8_t* block, uint32_t length, uint32_t channels);

// Block limits of the planner (below the decoder's limits).
constexpr uint32_t kX86BlockSize = 0x3B000;
constexpr uint32_t kDeltaBlockSize = 0x1D000;

}  // namespace vekpack
