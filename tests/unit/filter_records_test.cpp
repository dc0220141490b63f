// Filter records and the filtered flush: records made by the packer's writer are read
// back through the decoder's filter state over a window, with reuse, reset, chains,
// incomplete blocks, window wrap, damaged records and programs that misbehave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/pseudo_random.h"
#include "unpack/filter_state.h"
#include "vekpack/filters/custom_filter.h"
#include "vekpack/filters/filter_assembler.h"
#include "vekpack/filters/filter_planner.h"
#include "vekpack/filters/filter_records.h"
#include "vekpack/filters/stream_filters.h"

using namespace zel;

namespace {

using zeltest::pseudoRandom;

std::vector<uint8_t> assemble(const std::string& source) {
  vekpack::AssembledProgram p = vekpack::assembleFilterProgram(source);
  EXPECT_TRUE(p.ok) << p.error;
  return p.bytes;
}

const char* const kAddOne =
    "mov r0, 0\n"
    "loop: cmp r0, r4\n"
    "jae done\n"
    "add.b [r0], 1\n"
    "inc r0\n"
    "jmp loop\n"
    "done: ret\n";
const char* const kXor55 =
    "mov r0, 0\n"
    "loop: cmp r0, r4\n"
    "jae done\n"
    "xor.b [r0], 0x55\n"
    "inc r0\n"
    "jmp loop\n"
    "done: ret\n";

// A decoder's view: the window, its positions, and what was written.
class Harness : public FilterOutput {
 public:
  Harness() : window(kFilterWindowSize, 0) {}

  // Appends decoded bytes to the window.
  void decode(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
      window[decodePos] = b;
      decodePos = (decodePos + 1) & kFilterWindowMask;
    }
  }
  bool record(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    return filters.readFilterRecord([&](bool) { return at < bytes.size() ? int(bytes[at++]) : -1; }, decodePos,
                                    flushPos);
  }
  void flush() { filters.applyPendingFilters(window.data(), decodePos, flushPos, *this); }

  void emitRange(uint32_t from, uint32_t to) override {
    while (from != to) {
      output.push_back(window[from]);
      from = (from + 1) & kFilterWindowMask;
      written++;
    }
  }
  void writeFiltered(const uint8_t* data, uint32_t size) override {
    output.insert(output.end(), data, data + size);
    written += size;
  }
  uint64_t writtenSize() const override { return written; }

  std::vector<uint8_t> window;
  uint32_t decodePos = 0, flushPos = 0;
  uint64_t written = 0;
  std::vector<uint8_t> output;
  FilterState filters;
  vekpack::FilterRecordWriter writer;
};

vekpack::PlannedFilter custom(const std::vector<uint8_t>& program, uint64_t start, uint32_t length) {
  vekpack::PlannedFilter f;
  f.start = start;
  f.length = length;
  f.customProgram = &program;
  return f;
}

}  // namespace

TEST(FilterRecords, PlannedFiltersRoundTripThroughRecordsAndFlush) {
  // x86-like code then a table; the planner chooses and transforms, the harness decodes.
  std::vector<uint8_t> original = pseudoRandom(0x50000, 11);
  for (size_t i = 0; i + 5 < 0x30000; i += 23) {
    original[i] = 0xE8;
    uint32_t rel = uint32_t(int32_t(i % 3000) - 1500);
    std::memcpy(&original[i + 1], &rel, 4);
  }
  for (size_t i = 0x30000; i + 4 <= original.size(); i += 4) {
    uint32_t v = uint32_t(i * 3);
    std::memcpy(&original[i], &v, 4);
  }
  std::vector<uint8_t> data = original;
  vekpack::FilterSettings settings;
  std::vector<vekpack::PlannedFilter> plan = vekpack::planFilters(data.data(), data.size(), 0, settings);
  ASSERT_GE(plan.size(), 2u);
  EXPECT_EQ(plan.front().kind, StandardFilter::X86Call);
  EXPECT_EQ(plan.back().kind, StandardFilter::Delta);

  Harness h;
  size_t pos = 0;
  for (const vekpack::PlannedFilter& f : plan) {
    h.decode(std::vector<uint8_t>(data.begin() + long(pos), data.begin() + long(f.start)));
    pos = size_t(f.start);
    ASSERT_TRUE(h.record(h.writer.record(f, 0)));
    if (f.start % 3 == 0) h.flush();  // flushes in between must not matter
  }
  h.decode(std::vector<uint8_t>(data.begin() + long(pos), data.end()));
  h.flush();
  EXPECT_EQ(h.output, original);
}

TEST(FilterRecords, ReuseKeepsProgramAndLengthAndCountsUses) {
  std::vector<uint8_t> program = assemble(kAddOne);
  Harness h;
  std::vector<uint8_t> first = h.writer.record(custom(program, 0, 100), 0);
  std::vector<uint8_t> second = h.writer.record(custom(program, 100, 100), 0);
  EXPECT_EQ(second[0] & 0xA0, 0);  // no program number, no length: both remembered
  EXPECT_LT(second.size(), 4u);

  std::vector<uint8_t> block(100, 7), expect(200, 8);
  ASSERT_TRUE(h.record(first));
  h.decode(block);
  ASSERT_TRUE(h.record(second));
  h.decode(block);
  h.flush();
  EXPECT_EQ(h.output, expect);
  EXPECT_EQ(h.filters.vm().readWord(kVmGlobalAddress + kGlobalUseCount), 1u);  // second use
}

TEST(FilterRecords, ProgramNumberZeroDiscardsEverything) {
  std::vector<uint8_t> addOne = assemble(kAddOne);
  Harness h;
  ASSERT_TRUE(h.record(h.writer.record(custom(addOne, 0, 10), 5)));  // pending, never run
  // Program number 0 (first byte bit 7, number 0) with a new program at index 0.
  vekpack::FilterRecordWriter fresh;
  std::vector<uint8_t> rec = fresh.record(custom(addOne, 0, 10), 0);
  const size_t body = (rec[0] & 7) == 6 ? 2 : (rec[0] & 7) == 7 ? 3 : 1;
  ASSERT_EQ(rec[body] >> 2, 1);  // the writer's "00 0001" names program 1 ...
  rec[body] &= 0x03;             // ... which becomes 0: reset, then index 0
  ASSERT_TRUE(h.record(rec));
  h.decode(std::vector<uint8_t>(20, 1));
  h.flush();
  std::vector<uint8_t> expect(20, 1);
  for (int i = 0; i < 10; i++) expect[size_t(i)] = 2;  // only the second filter ran
  EXPECT_EQ(h.output, expect);
}

TEST(FilterRecords, IncompleteBlockStopsTheFlushAtItsStart) {
  std::vector<uint8_t> program = assemble(kAddOne);
  Harness h;
  h.decode(std::vector<uint8_t>(10, 1));
  ASSERT_TRUE(h.record(h.writer.record(custom(program, 0, 20), 0)));
  h.decode(std::vector<uint8_t>(15, 3));
  h.flush();
  EXPECT_EQ(h.output, std::vector<uint8_t>(10, 1));
  EXPECT_EQ(h.flushPos, 10u);
  h.decode(std::vector<uint8_t>(10, 3));
  h.flush();
  std::vector<uint8_t> expect(10, 1);
  expect.resize(30, 4);
  expect.resize(35, 3);
  EXPECT_EQ(h.output, expect);
}

TEST(FilterRecords, ChainedFiltersOnOneBlock) {
  std::vector<uint8_t> addOne = assemble(kAddOne), xor55 = assemble(kXor55);
  Harness h;
  ASSERT_TRUE(h.record(h.writer.record(custom(addOne, 0, 50), 0)));
  ASSERT_TRUE(h.record(h.writer.record(custom(xor55, 0, 50), 0)));
  std::vector<uint8_t> block = pseudoRandom(50, 1), expect = block;
  for (uint8_t& b : expect) b = uint8_t((b + 1) ^ 0x55);
  h.decode(block);
  h.flush();
  EXPECT_EQ(h.output, expect);
}

TEST(FilterRecords, BlockAcrossTheWindowEnd) {
  std::vector<uint8_t> program = assemble(kAddOne);
  Harness h;
  h.decodePos = h.flushPos = kFilterWindowSize - 30;
  ASSERT_TRUE(h.record(h.writer.record(custom(program, 0, 100), 0)));
  std::vector<uint8_t> block = pseudoRandom(100, 2), expect = block;
  for (uint8_t& b : expect) b = uint8_t(b + 1);
  h.decode(block);
  h.flush();
  EXPECT_EQ(h.output, expect);
}

TEST(FilterRecords, RecordsThatAnnounceMoreThanTheyHoldAreRejected) {
  std::vector<uint8_t> program = assemble(kAddOne);
  vekpack::PlannedFilter withExtra = custom(program, 0, 10);
  withExtra.extraData.assign(40, 9);
  vekpack::FilterRecordWriter writer;
  std::vector<uint8_t> good = writer.record(withExtra, 0);
  // Cut the body short but keep the length field honest about the bytes that remain.
  for (size_t keep : {size_t(3), size_t(10), good.size() - 30, good.size() - 1}) {
    Harness h;
    std::vector<uint8_t> body(good.begin() + 2, good.begin() + long(keep));
    EXPECT_FALSE(h.filters.addFilter(good[0], body.data(), uint32_t(body.size()), 0, 0)) << keep;
    // Nothing was scheduled or remembered: the full record still gets program index 0.
    EXPECT_TRUE(h.record(good));
    h.decode(std::vector<uint8_t>(10, 0));
    h.flush();
    EXPECT_EQ(h.output, std::vector<uint8_t>(10, 1));
  }
  // Program index beyond the known ones, and a program of size 0.
  Harness h;
  const uint8_t farIndex[] = {0x44, 0x40};  // number 17: index 16 of none
  EXPECT_FALSE(h.filters.addFilter(0x80, farIndex, 2, 0, 0));
  const uint8_t emptyProgram[] = {0x04, 0x00, 0x00};  // index 0 (new), start 0, length 0, code size 0
  EXPECT_FALSE(h.filters.addFilter(0xA0, emptyProgram, 3, 0, 0));
}

TEST(FilterRecords, MisbehavingPrograms) {
  struct Case {
    const char* name;
    const char* source;
    bool corruptChecksum;
    std::vector<uint8_t> expect;  // for the block 1 2 3 4
  } cases[] = {
      {"bad checksum: block unchanged", kAddOne, true, {1, 2, 3, 4}},
      {"output beyond memory: nothing", "mov [0x3C020], 0x3FFFE\nmov [0x3C01C], 4\n", false, {}},
      {"output moved", "mov [0x3C020], 2\nmov [0x3C01C], 1\n", false, {3}},
      {"endless loop: block as the fields say", "loop: inc r0\njmp loop\n", false, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> program = assemble(c.source);
    if (c.corruptChecksum) program[0] ^= 0xFF;
    Harness h;
    ASSERT_TRUE(h.record(h.writer.record(custom(program, 0, 4), 0))) << c.name;
    h.decode({1, 2, 3, 4});
    h.flush();
    EXPECT_EQ(h.output, c.expect) << c.name;
  }
}

TEST(FilterRecords, ProgramOutOfBudgetIsDisabledForLaterUses) {
  std::vector<uint8_t> program = assemble("mov [0x3C01C], 2\nloop: inc r0\njmp loop\n");
  Harness h;
  ASSERT_TRUE(h.record(h.writer.record(custom(program, 0, 4), 0)));
  h.decode({1, 2, 3, 4});
  h.flush();
  EXPECT_EQ(h.output, (std::vector<uint8_t>{1, 2}));
  // Second use: the program now returns at once, so its size field stays the block length.
  ASSERT_TRUE(h.record(h.writer.record(custom(program, 4, 4), 0)));
  h.decode({5, 6, 7, 8});
  h.flush();
  EXPECT_EQ(h.output, (std::vector<uint8_t>{1, 2, 5, 6, 7, 8}));
}

TEST(FilterRecords, StreamFiltersAcrossPiecesAndSolidFiles) {
  // Two files of x86-like code, packed in pieces, as one solid stream and as separate
  // files; records are asked for before every "token" of a few bytes.
  std::vector<uint8_t> code = pseudoRandom(0x28000, 21);
  for (size_t i = 0; i + 5 < code.size(); i += 19) {
    code[i] = 0xE8;
    uint32_t rel = uint32_t(int32_t(i % 4000) - 2000);
    std::memcpy(&code[i + 1], &rel, 4);
  }
  for (bool solid : {false, true}) {
    vekpack::StreamFilters filters{vekpack::FilterSettings()};
    Harness h;
    for (int file = 0; file < 2; file++) {
      filters.beginFile(solid && file > 0);
      if (!(solid && file > 0)) h.filters.resetFilters();
      h.written = 0;
      std::vector<uint8_t> data = code;
      for (size_t piece = 0; piece < data.size(); piece += 0x14000)
        filters.prepare(data.data() + piece, std::min<size_t>(0x14000, data.size() - piece), piece);
      EXPECT_GE(filters.plannedCount(), 2u);
      std::vector<uint8_t> record;
      for (size_t pos = 0; pos < data.size();) {
        uint32_t n = uint32_t(std::min<size_t>(1 + pos % 7, data.size() - pos));
        while (filters.recordDue(pos, n, record)) ASSERT_TRUE(h.record(record));
        h.decode(std::vector<uint8_t>(data.begin() + long(pos), data.begin() + long(pos + n)));
        pos += n;
      }
      h.flush();
    }
    std::vector<uint8_t> expect = code;
    expect.insert(expect.end(), code.begin(), code.end());
    EXPECT_EQ(h.output, expect) << "solid " << solid;
  }
}

TEST(FilterRecords, PeCodeSectionsFoundInTheFirstPieceGuideTheRest) {
  // A PE header naming one code section at 0x8000..0x28000; the file arrives in pieces
  // of 0x6000 bytes, so only the first piece holds the headers.
  std::vector<uint8_t> file = pseudoRandom(0x30000, 4);
  std::memset(file.data(), 0, 0x200);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
  file[0] = 'M', file[1] = 'Z';
  put32(0x3C, 0x80);
  std::memcpy(&file[0x80], "PE\0\0", 4);
  file[0x84] = 0x64, file[0x85] = 0x86;  // x64
  file[0x86] = 1;                        // one section, no optional header
  put32(0x98 + 16, 0x20000);
  put32(0x98 + 20, 0x8000);
  put32(0x98 + 36, 0x60000020);
  std::vector<uint8_t> data = file;
  vekpack::StreamFilters filters{vekpack::FilterSettings()};
  filters.beginFile(false);
  Harness h;
  std::vector<uint8_t> record;
  for (size_t piece = 0; piece < data.size(); piece += 0x6000) {
    const size_t before = filters.plannedCount();
    filters.prepare(data.data() + piece, 0x6000, piece);
    const bool inCode = piece + 0x6000 > 0x8000 && piece < 0x28000;
    EXPECT_EQ(filters.plannedCount() > before, inCode) << piece;  // the random rest is left alone
    while (filters.recordDue(piece, 0x6000, record)) ASSERT_TRUE(h.record(record));
    h.decode(std::vector<uint8_t>(data.begin() + long(piece), data.begin() + long(piece + 0x6000)));
  }
  h.flush();
  EXPECT_NE(data, file);
  EXPECT_EQ(h.output, file);
}

TEST(FilterRecords, EndlessPendingFiltersAreRefused) {
  // Records whose blocks never arrive: the list stops growing at a fixed bound.
  std::vector<uint8_t> program = assemble(kAddOne);
  Harness h;
  int accepted = 0;
  for (int i = 0; i < 20000 && h.record(h.writer.record(custom(program, 0, 10), 1000)); i++) accepted++;
  EXPECT_GE(accepted, 1000);
  EXPECT_LT(accepted, 20000);
}

TEST(FilterRecords, CustomFilterPairRoundTrips) {
  // Restore adds one to every byte, encode subtracts one; a pair that does not undo
  // itself is never applied.
  const std::string addOne = kAddOne;
  std::string subOne = addOne;
  subOne.replace(subOne.find("add.b"), 5, "sub.b");
  auto pair = vekpack::makeCustomFilter(addOne + ".encode\n" + subOne, "test");
  std::vector<uint8_t> original = pseudoRandom(0x25000, 8), data = original;
  vekpack::FilterSettings settings;
  settings.custom = pair;
  vekpack::StreamFilters filters(settings);
  filters.beginFile(false);
  filters.prepare(data.data(), data.size(), 0);
  EXPECT_EQ(filters.plannedCount(), 3u);
  EXPECT_EQ(data[5], uint8_t(original[5] - 1));
  Harness h;
  std::vector<uint8_t> record;
  for (size_t pos = 0; pos < data.size(); pos += 0x1000) {
    while (filters.recordDue(pos, 0x1000, record)) ASSERT_TRUE(h.record(record));
    h.decode(std::vector<uint8_t>(data.begin() + long(pos), data.begin() + long(pos + 0x1000)));
  }
  h.flush();
  EXPECT_EQ(h.output, original);

  auto broken = vekpack::makeCustomFilter(addOne + ".encode\n" + addOne, "test");
  settings.custom = broken;
  data = original;
  EXPECT_TRUE(vekpack::planFilters(data.data(), data.size(), 0, settings).empty());
  EXPECT_EQ(data, original);
  EXPECT_THROW(vekpack::makeCustomFilter(addOne, "test"), std::exception);
}
