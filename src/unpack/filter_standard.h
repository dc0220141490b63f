// The seven standard filters: programs recognised by byte length and CRC-32 when they
// arrive and then run as built-in code instead of being interpreted. The recognition
// table is shared with the packer, which must produce programs that match it.
#pragma once

#include <cstdint>

namespace zel {

class FilterVm;

enum class StandardFilter : uint8_t {
  None = 0,
  X86Call = 1,
  X86CallJump = 2,
  Ia64Branch = 3,
  RgbPredict = 4,
  AudioPredict = 5,
  Delta = 6,
  CaseRestore = 7,
};

struct StandardFilterSignature {
  StandardFilter kind;
  uint32_t length;
  uint32_t crc;  // complemented CRC-32 of all program bytes
};

// In search order; the first row whose length and CRC both match wins.
constexpr int kStandardFilterCount = 7;
extern const StandardFilterSignature kStandardFilterSignatures[kStandardFilterCount];

StandardFilter recognizeStandardFilter(const uint8_t* bytes, uint32_t length);

// Runs a standard filter on the machine: block at address 0, its length in R4.
void runStandardFilter(StandardFilter kind, FilterVm& vm);

// Largest blocks the filters work on; longer blocks are left unchanged.
constexpr uint32_t kX86FilterLimit = 0x3C000;
constexpr uint32_t kTwoAreaFilterLimit = 0x1E000;  // filters whose output follows the input

}  // namespace zel
