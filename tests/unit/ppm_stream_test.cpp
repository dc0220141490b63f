// PPM blocks inside packed files, decoded by the module's LZ decoder: block starts and
// their order codes, model restarts in small memory, blocks that continue the model,
// switches between LZ and PPM blocks, solid streams mixing both, escape codes, and
// damaged data (which must end decoding quietly, never crash).
#include <gtest/gtest.h>

#include <string>

#include "ppm_test_inputs.h"
#include "unpack/lz_decoder.h"
#include "vekpack/filters/stream_filters.h"
#include "vekpack/ppm/ppm_file_coder.h"

namespace {

using vekpack::ppm::PpmFileCoder;
using vekpack::ppm::PpmParams;
using vekpack::ppm::PpmStreamEncoder;

constexpr uint32_t kMiB = 1u << 20;

// Text with long repeated passages, runs of one byte, binary noise and escape bytes.
std::vector<uint8_t> mixedInput(size_t n, uint32_t seed = 1) {
  std::vector<uint8_t> words = ppmtest::words(n), noise = ppmtest::lcgBytes(4096);
  std::vector<uint8_t> out;
  uint32_t s = seed;
  size_t w = 0;
  while (out.size() < n) {
    s = ppmtest::lcg(s);
    switch ((s >> 16) % 8) {
      case 0:  // repeat an earlier passage
        if (out.size() > 1000) {
          size_t from = (s >> 8) % (out.size() - 400);
          out.insert(out.end(), out.begin() + from, out.begin() + from + 300);
          break;
        }
        [[fallthrough]];
      case 1:  // a run
        out.insert(out.end(), 40 + (s >> 20) % 200, uint8_t(s >> 8));
        break;
      case 2:  // noise, and the default escape character
        out.insert(out.end(), noise.begin() + (s >> 20) % 2048, noise.begin() + (s >> 20) % 2048 + 100);
        out.push_back(2);
        break;
      default:
        for (int i = 0; i < 400 && w < words.size(); ++i) out.push_back(words[w++]);
        if (w == words.size()) w = 0;
    }
  }
  out.resize(n);
  return out;
}

// A whole file coded with PPM (chunked writes, as the packer feeds it).
std::vector<uint8_t> ppmFile(PpmFileCoder& coder, const std::vector<uint8_t>& data, bool solid) {
  EXPECT_TRUE(coder.beginFile(solid));
  for (size_t at = 0; at < data.size(); at += 10000)
    coder.write(data.data() + at, std::min<size_t>(10000, data.size() - at));
  coder.endFile();
  EXPECT_TRUE(coder.ok());
  return std::move(coder.packed());
}

using ppmtest::decodeFiles;
using ppmtest::PackedFile;

std::vector<uint8_t> decodeOne(const std::vector<uint8_t>& packed, size_t size) {
  return decodeFiles({{packed, size}}, false)[0];
}

TEST(PpmStream, RoundTripsAcrossOrdersAndMemorySizes) {
  const std::vector<uint8_t> input = mixedInput(300000);
  struct Case {
    int order;
    int memoryMb;
  };
  for (Case c : {Case{2, 1}, Case{6, 16}, Case{16, 8}, Case{19, 4}, Case{64, 1}, Case{64, 256}}) {
    SCOPED_TRACE("order " + std::to_string(c.order) + ", " + std::to_string(c.memoryMb) + " MiB");
    PpmFileCoder coder(PpmParams{c.order, c.memoryMb});
    std::vector<uint8_t> packed = ppmFile(coder, input, false);
    EXPECT_GT(coder.matches, 0u);
    EXPECT_GT(coder.repeats, 0u);
    EXPECT_LT(packed.size(), input.size() / 2);
    EXPECT_TRUE(decodeOne(packed, input.size()) == input);
  }
}

TEST(PpmStream, SmallModelMemoryRestartsAndStillRoundTrips) {
  std::vector<uint8_t> input = ppmtest::words(1500000);
  std::vector<uint8_t> noise = ppmtest::lcgBytes(600000);
  input.insert(input.begin() + 700000, noise.begin(), noise.end());
  PpmFileCoder coder(PpmParams{8, 1});
  std::vector<uint8_t> packed = ppmFile(coder, input, false);
  EXPECT_GE(coder.model().restartCount(), 3u);
  EXPECT_TRUE(decodeOne(packed, input.size()) == input);
}

// Block starts read straight from bytes: what each flags byte makes the decoder read.
TEST(PpmStream, BlockStartParameters) {
  struct Case {
    std::vector<uint8_t> header;  // flags and parameters, before the four range bytes
    bool ok;
    int order;
    uint32_t memory;
    int escape;
    int consumed;  // bytes the block start reads
  };
  const Case cases[] = {
      {{0x80 | 0x60 | 5, 0, 7}, true, 6, 1 * kMiB, 7, 7},  // memory byte, then escape byte
      {{0x80 | 0x20 | 15, 3}, true, 16, 4 * kMiB, 2, 6},
      {{0x80 | 0x20 | 16, 0}, true, 19, 1 * kMiB, 2, 6},
      {{0x80 | 0x20 | 31, 1}, true, 64, 2 * kMiB, 2, 6},
      {{0x80 | 0x20 | 0, 0}, false, 0, 0, 2, 6},           // order 1: no model
      {{0x80 | 0x40 | 3, 9}, false, 0, 0, 2, 1},           // nothing to continue: flags only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.header[0]));
    std::vector<uint8_t> bytes = c.header;
    bytes.insert(bytes.end(), {0x11, 0x22, 0x33, 0x44, 0x55});
    ppmtest::MemoryIo io(bytes);
    BitReader reader;
    reader.restart();
    reader.refill(&io);
    PpmDecoder decoder;
    int32_t escape = 2;
    EXPECT_EQ(decoder.startBlock(reader, &io, escape), c.ok);
    EXPECT_EQ(reader.position, c.consumed);
    EXPECT_EQ(escape, c.escape);
    EXPECT_EQ(decoder.memorySize(), c.memory);
    if (c.ok) {
      EXPECT_EQ(decoder.order(), c.order);
    }
  }
}

TEST(PpmStream, LaterBlockStartsKeepOrFreeTheModel) {
  std::vector<uint8_t> bytes = {0x80 | 0x20 | 5, 0, 1, 2, 3, 4,   // order 6 in 1 MiB
                                0x80 | 0x20 | 7, 0, 1, 2, 3, 4,   // same size: kept, restarted
                                0x80, 1, 2, 3, 4,                 // continue: flags only
                                0x80 | 0x20 | 0, 0, 1, 2, 3, 4,   // order 1: freed
                                0x80, 1, 2, 3, 4};                // nothing to continue: flags only
  ppmtest::MemoryIo io(bytes);
  BitReader reader;
  reader.restart();
  reader.refill(&io);
  PpmDecoder decoder;
  int32_t escape = 2;
  ASSERT_TRUE(decoder.startBlock(reader, &io, escape));
  const uint8_t* memory = decoder.allocator().base();
  ASSERT_TRUE(decoder.startBlock(reader, &io, escape));
  EXPECT_EQ(decoder.allocator().base(), memory);
  EXPECT_EQ(decoder.order(), 8);
  EXPECT_TRUE(decoder.startBlock(reader, &io, escape));
  EXPECT_EQ(reader.position, 17);
  EXPECT_FALSE(decoder.startBlock(reader, &io, escape));
  EXPECT_EQ(decoder.memorySize(), 0u);
  EXPECT_FALSE(decoder.startBlock(reader, &io, escape));
  EXPECT_EQ(reader.position, int32_t(bytes.size()) - 4);
}

// One file: a PPM block, then a second one that continues the model with a new escape
// character, which is then written as a literal too.
TEST(PpmStream, SecondBlockContinuesTheModel) {
  const std::vector<uint8_t> input = mixedInput(120000, 5);
  PpmFileCoder coder(PpmParams{6, 2});
  ASSERT_TRUE(coder.beginFile(false));
  coder.write(input.data(), 60000);
  coder.endBlock();
  size_t before = coder.packed().size();
  ASSERT_TRUE(coder.beginBlock(false, 'e'));
  EXPECT_EQ(coder.packed().size(), before + 2);  // flags and the escape character
  EXPECT_EQ(coder.packed()[before], 0x80 | 0x40);
  coder.write(input.data() + 60000, input.size() - 60000);
  coder.endFile();
  EXPECT_TRUE(decodeOne(coder.packed(), input.size()) == input);
}

// LZ -> PPM -> LZ -> PPM (model continued) within one file.
TEST(PpmStream, SwitchesBetweenLzAndPpmBlocksInOneFile) {
  const std::vector<uint8_t> a = ppmtest::words(5000), b = mixedInput(50000, 2),
                             c = ppmtest::lcgBytes(3000), d = mixedInput(40000, 3);
  std::vector<uint8_t> packed;
  ppmtest::lzLiteralBlock(packed, a, ppmtest::LzEnd::NextBlock);
  PpmFileCoder coder(PpmParams{6, 4});
  ASSERT_TRUE(coder.beginFile(false));
  coder.appendHistory(a.data(), a.size());
  coder.write(b.data(), b.size());
  coder.endBlock();
  packed.insert(packed.end(), coder.packed().begin(), coder.packed().end());
  coder.packed().clear();
  ppmtest::lzLiteralBlock(packed, c, ppmtest::LzEnd::NextBlock);
  coder.appendHistory(c.data(), c.size());
  ASSERT_TRUE(coder.beginBlock(false));
  coder.write(d.data(), d.size());
  coder.endFile();
  packed.insert(packed.end(), coder.packed().begin(), coder.packed().end());

  std::vector<uint8_t> all = a;
  for (const auto* part : {&b, &c, &d}) all.insert(all.end(), part->begin(), part->end());
  EXPECT_TRUE(decodeOne(packed, all.size()) == all);
}

// A solid stream: PPM, LZ, PPM (continuing the model and matching into the LZ file),
// LZ, LZ without a new header, PPM.
TEST(PpmStream, SolidStreamMixingPpmAndLzFiles) {
  std::vector<std::vector<uint8_t>> data;
  for (uint32_t i = 0; i < 6; ++i) data.push_back(mixedInput(30000 + 5000 * i, 10 + i));
  data[2].insert(data[2].end(), data[1].begin(), data[1].begin() + 280);  // a match into file 1
  PpmFileCoder coder(PpmParams{5, 8});
  std::vector<PackedFile> files;
  auto lz = [&](size_t i, bool header, ppmtest::LzEnd end) {
    PackedFile f{{}, data[i].size()};
    ppmtest::lzLiteralBlock(f.packed, data[i], end, header);
    coder.appendHistory(data[i].data(), data[i].size());
    files.push_back(f);
  };
  auto ppm = [&](size_t i, bool solid) { files.push_back({ppmFile(coder, data[i], solid), data[i].size()}); };
  ppm(0, false);
  lz(1, true, ppmtest::LzEnd::FileEndNewTables);
  ppm(2, true);
  lz(3, true, ppmtest::LzEnd::FileEnd);
  lz(4, false, ppmtest::LzEnd::FileEndNewTables);
  ppm(5, true);
  EXPECT_GT(coder.matches, 0u);

  std::vector<std::vector<uint8_t>> out = decodeFiles(files, true);
  for (size_t i = 0; i < data.size(); ++i) EXPECT_TRUE(out[i] == data[i]) << "file " << i;
}

// Filter records in PPM form: x86 call filtering over code-like data (a call every few
// bytes to a handful of targets) and delta filtering of a table, each planned by the
// filters' side and sent as escape + 3 before its block; decoded bytes come back exact.
TEST(PpmStream, FilterRecordsInPpmForm) {
  std::vector<uint8_t> code;
  uint32_t s = 3;
  while (code.size() < 200000) {
    s = ppmtest::lcg(s);
    uint32_t target = 0x1000 + ((s >> 16) % 8) * 0x40;
    uint32_t rel = target - uint32_t(code.size() + 5);
    code.push_back(0xE8);
    for (int i = 0; i < 4; ++i) code.push_back(uint8_t(rel >> (8 * i)));
    for (int i = 0; i < 6; ++i) code.push_back(uint8_t(0x50 + (s >> (4 * i)) % 8));
  }
  std::vector<uint8_t> table;
  for (uint32_t i = 0; i < 60000; ++i)
    for (uint32_t c = 0; c < 4; ++c) table.push_back(uint8_t(i * (c + 1) + c * 7));
  struct Case {
    const char* name;
    vekpack::FilterMode mode;
    uint32_t channels;
    const std::vector<uint8_t>* data;
  };
  const Case cases[] = {{"x86", vekpack::FilterMode::X86, 0, &code},
                        {"delta", vekpack::FilterMode::Delta, 4, &table}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vekpack::FilterSettings settings;
    settings.mode = c.mode;
    settings.deltaChannels = c.channels;
    vekpack::StreamFilters filters(settings);
    PpmFileCoder coder(PpmParams{6, 8}, {}, &filters);
    std::vector<uint8_t> packed = ppmFile(coder, *c.data, false);
    EXPECT_GT(filters.plannedCount(), 0u);
    EXPECT_TRUE(decodeOne(packed, c.data->size()) == *c.data);
  }
}

// The escape character followed by a value without a meaning of its own is that
// character as a literal; followed by 2 it ends the data.
TEST(PpmStream, EscapeFollowedByOtherValuesIsALiteral) {
  std::vector<uint8_t> packed = {0x80 | 0x20 | 5, 0};
  PpmModelEncoder model(packed);
  ASSERT_TRUE(model.start(6, kMiB));
  model.startRange();
  for (int v : {int('a'), 2, 1, int('b'), 2, 7, int('c'), 2, 255, 2, 2, int('x')}) model.encodeSymbol(uint8_t(v));
  model.flush();
  EXPECT_TRUE(decodeOne(packed, 100) == (std::vector<uint8_t>{'a', 2, 'b', 2, 'c', 2}));
}

// Damaged data: decoding stops or yields other bytes, within the model memory.
TEST(PpmStream, DamagedDataNeverCrashes) {
  const std::vector<uint8_t> input = mixedInput(60000, 7);
  PpmFileCoder coder(PpmParams{8, 1});
  const std::vector<uint8_t> packed = ppmFile(coder, input, false);
  uint32_t s = 99;
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> bad = packed;
    s = ppmtest::lcg(s);
    size_t at = 6 + (s >> 8) % (bad.size() * 9 / 10 - 6);  // the last bytes may not matter
    switch (round % 4) {
      case 0: bad[at] ^= uint8_t(1 + (s >> 4) % 255); break;          // one byte
      case 1: bad.resize(at); break;                                   // cut short
      case 2: std::fill(bad.begin() + at, bad.end(), 0xFF); break;    // ones to the end
      case 3:                                                          // noise to the end
        for (size_t i = at; i < bad.size(); ++i) bad[i] = uint8_t((s = ppmtest::lcg(s)) >> 24);
        break;
    }
    SCOPED_TRACE("round " + std::to_string(round) + " at " + std::to_string(at));
    EXPECT_FALSE(decodeOne(bad, input.size()) == input);
  }
}

}  // namespace
