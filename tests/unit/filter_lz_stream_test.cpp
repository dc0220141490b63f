// Filter records inside a real LZ stream: a small stream written by hand (one block of
// literals with fixed 8/9-bit codes) carries code 257 records, and the module's LZ
// decoder must hand them to the filters and write the restored blocks at its flush.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/memory_io.h"
#include "support/pseudo_random.h"
#include "unpack/lz_decoder.h"
#include "vekpack/filters/filter_assembler.h"
#include "vekpack/filters/filter_bit_writer.h"
#include "vekpack/filters/filter_planner.h"
#include "vekpack/filters/filter_records.h"
#include "vekpack/filters/stream_filters.h"

namespace {

// Main code: symbols 0..253 have 8-bit codes equal to themselves, 254..257 the 9-bit
// codes 508..511. Every other table is empty.
class LiteralStream {
 public:
  LiteralStream() {
    // Block flags (an LZ block, lengths not relative), then the 20 bit-length lengths.
    w_.put(0, 2);
    for (int i = 0; i < 20; i++) w_.put(i == 0 || i == 8 || i == 9 ? 2 : 0, 4);
    // The bit-length code: 0 -> 00, 8 -> 01, 9 -> 10.
    for (int i = 0; i < 404; i++) w_.put(i < 254 ? 1 : i < 258 ? 2 : 0, 2);
  }
  void symbol(uint32_t s) {
    if (s < 254)
      w_.put(s, 8);
    else
      w_.put(508 + (s - 254), 9);
  }
  void literals(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i++) symbol(p[i]);
  }
  void record(const std::vector<uint8_t>& bytes) {
    symbol(257);
    for (uint8_t b : bytes) w_.putByte(b);
  }
  std::vector<uint8_t> finish() {
    symbol(256);
    w_.put(0, 2);  // the file ends, no new tables follow
    for (int i = 0; i < 8; i++) w_.putByte(0);
    return w_.bytes();
  }

 private:
  vekpack::FilterBitWriter w_;
};

std::vector<uint8_t> decode(const std::vector<uint8_t>& packed, uint64_t size) {
  zeltest::MemoryIo io(packed);
  LzDecoder decoder;
  decoder.create(&io);
  decoder.expectedSize = size;
  decoder.decode(29, false);
  return io.output;
}

std::vector<uint8_t> codeLike(size_t n, uint32_t seed) {
  std::vector<uint8_t> v = zeltest::pseudoRandom(n, seed);
  for (size_t i = 0; i + 5 < n; i += 29) {
    v[i] = 0xE8;
    uint32_t rel = uint32_t(int32_t(i % 6000) - 3000);
    std::memcpy(&v[i + 1], &rel, 4);
  }
  return v;
}

}  // namespace

TEST(FilterLzStream, PlannedFiltersThroughTheDecoder) {
  // Large enough that the decoder flushes in the middle (the window is 4 MiB).
  const std::vector<uint8_t> original = codeLike(0x480000, 9);
  std::vector<uint8_t> data = original;
  vekpack::FilterSettings settings;
  settings.mode = vekpack::FilterMode::X86;
  vekpack::StreamFilters filters{settings};
  filters.beginFile(false);
  filters.prepare(data.data(), data.size(), 0);
  ASSERT_GT(filters.plannedCount(), 10u);

  LiteralStream s;
  std::vector<uint8_t> record;
  for (size_t pos = 0; pos < data.size(); pos += 4096) {
    size_t n = std::min<size_t>(4096, data.size() - pos);
    while (filters.recordDue(pos, uint32_t(n), record)) s.record(record);
    s.literals(data.data() + pos, n);
  }
  EXPECT_EQ(decode(s.finish(), original.size()), original);
}

TEST(FilterLzStream, CustomProgramAndChainedFilters) {
  vekpack::AssembledProgram addOne = vekpack::assembleFilterProgram(
      "mov r0, 0\nloop: cmp r0, r4\njae done\nadd.b [r0], 1\ninc r0\njmp loop\ndone: ret\n");
  ASSERT_TRUE(addOne.ok) << addOne.error;
  std::vector<uint8_t> block(1000);
  for (size_t i = 0; i < block.size(); i++) block[i] = uint8_t(i * 7);

  vekpack::PlannedFilter f;
  f.length = uint32_t(block.size());
  f.customProgram = &addOne.bytes;
  vekpack::FilterRecordWriter writer;
  LiteralStream s;
  // The block is stored less two, and the program runs twice over it (chained).
  s.record(writer.record(f, 10));
  s.record(writer.record(f, 10));
  std::vector<uint8_t> stored(10, 0x55);
  for (uint8_t b : block) stored.push_back(uint8_t(b - 2));
  s.literals(stored.data(), stored.size());

  std::vector<uint8_t> expect(10 + block.size(), 0x55);
  std::copy(block.begin(), block.end(), expect.begin() + 10);
  EXPECT_EQ(decode(s.finish(), expect.size()), expect);
}

TEST(FilterLzStream, DamagedRecordEndsTheFile) {
  LiteralStream s;
  const uint8_t before[] = {1, 2, 3};
  s.literals(before, 3);
  s.record({0xA1, 0x04, 0x00});  // announces a new program but holds no code
  s.literals(before, 3);
  std::vector<uint8_t> out = decode(s.finish(), 6);
  EXPECT_EQ(out, std::vector<uint8_t>(before, before + 3));
}
