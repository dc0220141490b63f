// Inputs and in-memory plumbing shared by the PPM tests and benchmarks: the generators of
// the model's reference inputs, an LzIo over a byte vector, and a bare model stream codec
// (model bytes, end marker and flush, without any block header).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/memory_io.h"
#include "unpack/bit_reader.h"
#include "unpack/lz_decoder.h"
#include "unpack/ppm_decoder.h"
#include "vekpack/ppm/ppm_model_encoder.h"

namespace ppmtest {

inline uint32_t lcg(uint32_t s) { return s * 1103515245u + 12345u; }

inline std::vector<uint8_t> lcgBytes(size_t n) {
  std::vector<uint8_t> out(n);
  uint32_t s = 0x12345678;
  for (auto& b : out) {
    s = lcg(s);
    b = static_cast<uint8_t>(s >> 24);
  }
  return out;
}

inline std::vector<uint8_t> words(size_t n) {
  static const char* const kWords[48] = {
      "the", "of",  "and",   "to",   "in",   "is",  "that", "for",   "it",    "as",   "was",  "with",
      "be",  "by",  "on",    "not",  "he",   "this", "are", "or",    "his",   "from", "at",   "which",
      "but", "have", "an",   "had",  "they", "you", "were", "their", "one",   "all",  "we",   "can",
      "her", "has", "there", "been", "if",   "more", "when", "will", "would", "who",  "so",   "no"};
  std::string out;
  uint32_t s = 7;
  while (out.size() < n) {
    s = lcg(s);
    out += kWords[(s >> 16) % 48];
    s = lcg(s);
    uint32_t r = (s >> 16) % 16;
    out += r == 0 ? ". " : r == 1 ? "," : " ";
  }
  out.resize(n);
  return std::vector<uint8_t>(out.begin(), out.end());
}

inline std::vector<uint8_t> bytesOf(const char* text) {
  return std::vector<uint8_t>(text, text + std::strlen(text));
}

// Packed bytes from memory, output into a vector; load() puts the next file's data in.
using MemoryIo = zeltest::MemoryIo;

// A bare model stream: every byte, then the end marker (an escape out of the root).
inline std::vector<uint8_t> encodeBare(const std::vector<uint8_t>& input, int order, uint32_t memory,
                                       uint32_t* restarts = nullptr) {
  std::vector<uint8_t> out;
  PpmModelEncoder enc(out);
  enc.start(order, memory);
  enc.startRange();
  for (uint8_t b : input) enc.encodeSymbol(b);
  if (restarts) *restarts = enc.restartCount();
  enc.encodeEndMarker();
  return out;
}

struct BareDecode {
  std::vector<uint8_t> bytes;
  size_t consumed = 0;  // packed bytes the range decoder used
};

inline BareDecode decodeBare(const std::vector<uint8_t>& packed, int order, uint32_t memory,
                             size_t limit) {
  BareDecode result;
  MemoryIo io(packed);
  BitReader reader;
  reader.restart();
  reader.refill(&io);
  PpmDecoder dec;
  dec.start(order, memory);
  dec.startRange(reader, &io);
  for (;;) {
    int c = dec.decodeChar();
    if (c < 0 || result.bytes.size() > limit) break;
    result.bytes.push_back(uint8_t(c));
  }
  result.consumed = io.delivered() - size_t(reader.validEnd - reader.position);
  return result;
}

// One file's packed data as a decoder gets it.
struct PackedFile {
  std::vector<uint8_t> packed;
  size_t size;       // unpacked size
  int version = 29;  // unpack version
};

// Decodes files one after the other with one decoder; later files solid if asked.
inline std::vector<std::vector<uint8_t>> decodeFiles(const std::vector<PackedFile>& files, bool solid) {
  MemoryIo io;
  LzDecoder decoder;
  decoder.create(&io);
  std::vector<std::vector<uint8_t>> out;
  for (size_t i = 0; i < files.size(); ++i) {
    io.load(files[i].packed);
    decoder.expectedSize = files[i].size;
    decoder.decode(files[i].version, solid && i > 0);
    out.push_back(io.output);
  }
  return out;
}

}  // namespace ppmtest

namespace ppmtest {

// MSB-first bits into a byte vector (test streams only).
class Bits {
 public:
  explicit Bits(std::vector<uint8_t>& out) : out_(out) {}
  void put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc_ = (acc_ << 1) | ((value >> i) & 1);
      if (++count_ == 8) {
        out_.push_back(uint8_t(acc_));
        acc_ = count_ = 0;
      }
    }
  }
  void align() {
    while (count_ != 0) put(0, 1);
  }

 private:
  std::vector<uint8_t>& out_;
  uint32_t acc_ = 0;
  int count_ = 0;
};

// How a hand-made LZ block ends.
enum class LzEnd { NextBlock, FileEnd, FileEndNewTables };

// A minimal LZ block of literals: every byte and the block end get a 9-bit code equal to
// their value, the code lengths are written with a 5-bit code for each length symbol.
inline void lzLiteralBlock(std::vector<uint8_t>& out, const std::vector<uint8_t>& data, LzEnd end,
                           bool withHeader = true) {
  Bits bits(out);
  if (withHeader) {
    bits.put(0, 2);                                // LZ, lengths not relative
    for (int i = 0; i < 20; ++i) bits.put(5, 4);   // length-code lengths
    for (int i = 0; i < 404; ++i) bits.put(i <= 256 ? 9 : 0, 5);
  }
  for (uint8_t b : data) bits.put(b, 9);
  bits.put(256, 9);
  if (end == LzEnd::NextBlock) bits.put(1, 1);
  else bits.put(end == LzEnd::FileEnd ? 0 : 1, 2);
  bits.align();
}

}  // namespace ppmtest
