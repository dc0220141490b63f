// The LZ decoder's I/O bound to memory, for tests and benchmarks: packed bytes from a
// byte vector, decoded bytes appended to `output` (or only counted, where a benchmark
// times the decoder alone). load() or borrow() puts the next file's packed bytes in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "unpack/lz_io.h"

namespace zeltest {

class MemoryIo : public LzIo {
 public:
  MemoryIo() = default;
  explicit MemoryIo(const std::vector<uint8_t>& packed) { load(packed); }
  MemoryIo(const MemoryIo&) = delete;
  MemoryIo& operator=(const MemoryIo&) = delete;

  // The next file: a copy of its packed bytes; reading starts over and the output is
  // cleared.
  void load(const std::vector<uint8_t>& packed) {
    owned_ = packed;
    borrow(owned_);
  }
  // The same without a copy: packed must stay alive and unchanged while it is read.
  void borrow(const std::vector<uint8_t>& packed) {
    data_ = packed.data();
    size_ = packed.size();
    offset_ = 0;
    written_ = 0;
    output.clear();
  }
  // Decoded bytes are counted but not kept in `output`.
  void discardOutput() { keep_ = false; }

  int32_t readPacked(uint8_t* buffer, int32_t count) override {
    size_t n = std::min(size_ - offset_, size_t(count));
    if (n) std::memcpy(buffer, data_ + offset_, n);
    offset_ += n;
    return int32_t(n);
  }
  void writeUnpacked(const uint8_t* buffer, uint32_t count) override {
    written_ += count;
    if (keep_) output.insert(output.end(), buffer, buffer + count);
  }

  // Packed bytes handed out since the last load() or borrow().
  size_t delivered() const { return offset_; }
  // Decoded bytes received since then, kept or not.
  uint64_t written() const { return written_; }

  std::vector<uint8_t> output;

 private:
  std::vector<uint8_t> owned_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t offset_ = 0;
  uint64_t written_ = 0;
  bool keep_ = true;
};

}  // namespace zeltest
