// The compressed-data seam: versions 29 and 36 go to the LZ decoder (which
// hands PPM blocks and filters on by itself); anything else decodes nothing,
// so the caller's CRC check reports the entry.
#include "extract/data_decoder.h"

#include <new>

#include "platform/errors.h"
#include "unpack/lz_decoder.h"

DataDecoder::DataDecoder(UnpackStream* s) : stream(s) {
  lz = new (std::nothrow) LzDecoder();
  if (lz == nullptr) FailMemory();
  lz->create(stream);
}

DataDecoder::~DataDecoder() { delete lz; }

bool DataDecoder::supports(int version) { return version == 29 || version == 36; }

void DataDecoder::decode(int version, bool solid, uint64_t expectedSize) {
  lz->expectedSize = expectedSize;
  lz->decode(version, solid);
}
