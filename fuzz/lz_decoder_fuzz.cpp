// Fuzz target for the decoder: arbitrary packed data through the LZ decoder, with PPM
// blocks, filter records and the filter machine reachable from it. The first input byte
// picks the version, solid continuation and how many files the input is split into, the
// next three the expected size of each file; the rest is packed data. Anything may come
// out, but nothing may read or write outside its memory, hang or end the process.
#include <cstdint>
#include <cstring>

#include "unpack/lz_decoder.h"
#include "unpack/lz_io.h"

namespace {

class FuzzIo : public LzIo {
 public:
  const uint8_t* data = nullptr;
  size_t left = 0;
  uint64_t checksum = 0;
  int32_t readPacked(uint8_t* buffer, int32_t count) override {
    size_t n = left < size_t(count) ? left : size_t(count);
    std::memcpy(buffer, data, n);
    data += n;
    left -= n;
    return int32_t(n);
  }
  void writeUnpacked(const uint8_t* buffer, uint32_t count) override {
    // Touch every byte so the sanitizers see uninitialised or stray output.
    for (uint32_t i = 0; i < count; i++) checksum = checksum * 31 + buffer[i];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int version = (data[0] & 1) ? 36 : 29;
  const bool solid = (data[0] & 2) != 0;
  const int files = 1 + ((data[0] >> 2) & 3);
  const uint64_t expected = (uint64_t(data[1]) | uint64_t(data[2]) << 8 | uint64_t(data[3]) << 16) & 0x7FFFF;  // up to 512 KiB: fast runs
  data += 4;
  size -= 4;

  static LzDecoder decoder;  // one decoder for the whole run, as in extraction
  FuzzIo io;
  decoder.create(&io);
  const size_t piece = size / size_t(files);
  for (int f = 0; f < files; f++) {
    io.data = data + piece * size_t(f);
    io.left = f == files - 1 ? size - piece * size_t(f) : piece;
    decoder.expectedSize = expected;
    decoder.decode(version, solid && f > 0);
  }
  return 0;
}
