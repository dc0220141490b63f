// Where the LZ decoder gets its packed bytes and sends its output. Extraction binds it to
// the run's UnpackStream (LzDecoder::create(UnpackStream*)); tests and benchmarks bind it
// to memory. Calls are per 32 KiB of input and per window flush, so the indirection costs
// nothing measurable.
#pragma once

#include <cstdint>

class LzIo {
 public:
  virtual ~LzIo() = default;
  // Up to count packed bytes: the count, 0 at the end of the data, -1 on failure.
  virtual int32_t readPacked(uint8_t* buffer, int32_t count) = 0;
  virtual void writeUnpacked(const uint8_t* buffer, uint32_t count) = 0;
};
