// Serialises the blocks of a Vek archive: the main block, file and service blocks (with
// large sizes, Unicode names, salt and extended times), the end block, each with its
// header CRC. Pure functions from records to bytes; the archive writer places them.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/block_format.h"
#include "vekpack/host_fs.h"

namespace vekpack {

// A moment as a file header stores it: packed DOS date-time (local time, two-second
// steps), the odd second, and the remainder in 100 ns units (0 .. 9,999,999).
struct EntryTime {
  uint32_t dosTime = 0;
  bool oddSecond = false;
  uint32_t remainder = 0;
};

// Local time of a host moment; dates outside 1980..2107 are clamped to that range.
EntryTime toEntryTime(const HostTime& t);

// The extended-time field: flag word, then the modification remainder and, when given,
// the creation and access times (base DOS time + remainder).
std::vector<uint8_t> encodeExtendedTimes(const EntryTime& modified, const EntryTime* created,
                                         const EntryTime* accessed);

// Host system recorded in every entry: attribute bits are DOS/Windows ones.
constexpr uint8_t kHostWindows = 2;

struct FileHeader {
  uint8_t type = FileBlock;      // FileBlock or ServiceBlock
  uint16_t flags = 0;            // directory, solid, encrypted, ... (the writer adds the rest)
  uint64_t packedSize = 0;
  uint64_t unpackedSize = 0;
  uint8_t hostSystem = kHostWindows;
  uint32_t dataCrc = 0;
  uint32_t dosTime = 0;
  uint8_t unpackVersion = 20;
  uint8_t packMethod = '0';
  uint32_t attributes = 0;
  std::vector<uint8_t> name;     // stored name bytes
  bool unicodeName = false;
  bool largeSizes = false;       // write the high size fields
  bool hasSalt = false;
  uint8_t salt[8] = {};
  std::vector<uint8_t> extendedTimes;  // empty: none
};

// Largest size a header without the high size fields can hold.
constexpr uint64_t kMaxSmallSize = 0xFFFFFFFEu;  // 0xFFFFFFFF means "unknown"

std::vector<uint8_t> buildMainHeader(uint16_t flags);
// Throws PackError when the header would exceed 65,535 bytes or a size does not fit.
std::vector<uint8_t> buildFileHeader(const FileHeader& header);
std::vector<uint8_t> buildEndHeader();

}  // namespace vekpack
