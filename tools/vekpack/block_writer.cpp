// Block serialisation. Every header is assembled in one buffer with its CRC field left
// zero, then the low 16 bits of the CRC-32 over the bytes after that field are put in.
#include "vekpack/block_writer.h"

#include "platform/crc32.h"
#include "vekpack/pack_error.h"

namespace vekpack {

namespace {

// Appends the low 16 bits little-endian, so 0x1234 becomes the bytes 34 12; higher bits of v are
// dropped.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void set16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// The seven common bytes sit at fixed offsets: CRC at 0, type at 2, flags at 3, size at 5.
// finish() relies on these offsets.
std::vector<uint8_t> startHeader(uint8_t type, uint16_t flags) {
  std::vector<uint8_t> b;
  put16(b, 0);  // HeaderCrc, set by finish()
  b.push_back(type);
  put16(b, flags);
  put16(b, 0);  // HeaderSize, set by finish()
  return b;
}

// Call only after the last byte is appended, since the size written at offset 5 counts the whole
// buffer, CRC field included. The size goes in before the CRC because the CRC covers offset 2
// onward, which includes the size field.
std::vector<uint8_t> finish(std::vector<uint8_t> b) {
  if (b.size() > 0xFFFF) throw PackError("Header too large (" + std::to_string(b.size()) + " bytes)", ExitFatal);
  set16(b, 5, uint32_t(b.size()));
  // Starting at 0xFFFFFFFF and inverting the result gives the standard CRC-32; only its low half
  // is stored.
  uint32_t crc = ~Crc32(0xFFFFFFFFu, b.data() + 2, b.size() - 2);
  set16(b, 0, crc & 0xFFFF);
  return b;
}

// Bit layout: seconds/2 in bits 0-4, minute 5-10, hour 11-15, day 16-20, month 21-24, years since
// 1980 from 25. For example 2000-03-15 10:20:31 packs 15, 20, 10, 15, 3 and 20; the odd second is
// kept separately in oddSecond.
uint32_t packDosTime(const std::tm& t) {
  return uint32_t(t.tm_sec / 2) | uint32_t(t.tm_min) << 5 | uint32_t(t.tm_hour) << 11 | uint32_t(t.tm_mday) << 16 |
         uint32_t(t.tm_mon + 1) << 21 | uint32_t(t.tm_year + 1900 - 1980) << 25;
}

// Flag group of one entry: present, odd second, count of stored remainder bytes.
uint16_t timeGroup(const EntryTime& t, unsigned& count) {
  // Counts how many high bytes of the 24-bit remainder must be stored, since trailing zero bytes
  // are omitted: 0x050000 gives 1, 0x051200 gives 2, 0x051234 gives 3.
  count = t.remainder == 0 ? 0 : (t.remainder & 0xFFFF) == 0 ? 1 : (t.remainder & 0xFF) == 0 ? 2 : 3;
  return uint16_t(0x8 | (t.oddSecond ? 0x4 : 0) | count);
}

// For count 2 the shifts are 8 then 16, so bits 8-23 are written and the zero low byte is left
// out.
void putRemainder(std::vector<uint8_t>& b, const EntryTime& t, unsigned count) {
  // The high-order bytes, least significant of them first.
  for (unsigned j = 0; j < count; ++j) b.push_back(uint8_t(t.remainder >> ((j + 3 - count) * 8)));
}

}  // namespace

EntryTime toEntryTime(const HostTime& h) {
  EntryTime e;
  std::tm t{};
  // A failed conversion and a date before 1980 are treated alike, with no odd second and no
  // remainder.
  if (!localTime(h.seconds, t) || t.tm_year + 1900 < 1980) {
    e.dosTime = 1u << 21 | 1u << 16;  // 1980-01-01 00:00:00
    return e;
  }
  if (t.tm_year + 1900 > 2107) {
    // The DOS maximum, 2107-12-31 23:59:58: the seconds field 29 stands for 58 s, and the
    // remainder is dropped.
    e.dosTime = 127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u;
    return e;
  }
  if (t.tm_sec > 59) t.tm_sec = 59;  // leap second
  e.dosTime = packDosTime(t);
  e.oddSecond = (t.tm_sec & 1) != 0;
  e.remainder = h.nanoseconds / 100;
  return e;
}

// The flag word is reserved first and filled once all groups are known. The modification time's
// base DOS time is not repeated here; it is the header's own dosTime. A null created or accessed
// pointer leaves its 4-bit group zero.
std::vector<uint8_t> encodeExtendedTimes(const EntryTime& modified, const EntryTime* created,
                                         const EntryTime* accessed) {
  std::vector<uint8_t> b;
  put16(b, 0);
  const EntryTime* entries[3] = {&modified, created, accessed};
  uint16_t flags = 0;
  for (int i = 0; i < 3; ++i) {
    if (!entries[i]) continue;
    unsigned count;
    // Groups go to bits 12-15, 8-11 and 4-7 for modified, created and accessed (shift 12, 8, 4).
    flags |= uint16_t(timeGroup(*entries[i], count) << ((3 - i) * 4));
    if (i > 0) put32(b, entries[i]->dosTime);
    putRemainder(b, *entries[i], count);
  }
  set16(b, 0, flags);
  return b;
}

std::vector<uint8_t> buildMainHeader(uint16_t flags) {
  std::vector<uint8_t> b = startHeader(MainBlock, flags);
  put16(b, 0);  // Reserved1
  put32(b, 0);  // Reserved2
  return finish(b);
}

std::vector<uint8_t> buildFileHeader(const FileHeader& h) {
  // The size, name, salt and time flags are derived from the record, so callers need not set them.
  uint16_t flags = h.flags | LongDataFlag;
  if (h.largeSizes) flags |= FileFlagLargeSizes;
  if (h.unicodeName) flags |= FileFlagUnicodeName;
  if (h.hasSalt) flags |= FileFlagSalt;
  if (!h.extendedTimes.empty()) flags |= FileFlagExtTime;
  if (!h.largeSizes && (h.packedSize > kMaxSmallSize || h.unpackedSize > kMaxSmallSize))
    throw PackError("Entry too large for a header without large sizes", ExitFatal);
  if (h.name.size() > vek::MaxStoredName) throw PackError("Stored name too long", ExitFatal);

  std::vector<uint8_t> b = startHeader(h.type, flags);
  // Only the low 32 bits go here; the high halves follow the attributes when largeSizes is set.
  put32(b, uint32_t(h.packedSize));
  put32(b, uint32_t(h.unpackedSize));
  b.push_back(h.hostSystem);
  put32(b, h.dataCrc);
  put32(b, h.dosTime);
  b.push_back(h.unpackVersion);
  b.push_back(h.packMethod);
  put16(b, uint32_t(h.name.size()));
  put32(b, h.attributes);
  if (h.largeSizes) {
    put32(b, uint32_t(h.packedSize >> 32));
    put32(b, uint32_t(h.unpackedSize >> 32));
  }
  // Name, salt and extended times must stay in this order after the fixed fields.
  b.insert(b.end(), h.name.begin(), h.name.end());
  if (h.hasSalt) b.insert(b.end(), h.salt, h.salt + 8);
  b.insert(b.end(), h.extendedTimes.begin(), h.extendedTimes.end());
  return finish(b);
}

// A bare seven-byte header with no fields of its own.
std::vector<uint8_t> buildEndHeader() { return finish(startHeader(EndBlock, 0)); }

}  // namespace vekpack
