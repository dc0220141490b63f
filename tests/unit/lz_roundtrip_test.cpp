// Round trips through the packer's LZ encoder and the module's LZ decoder, from memory:
// every level over slices of real and synthetic data, far matches beyond the window,
// empty input and solid streams of many files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/memory_io.h"
#include "support/pseudo_random.h"
#include "unpack/lz_decoder.h"
#include "vekpack/lz/lz_encoder.h"

namespace {

using vekpack::lz::LzEncoder;

using zeltest::MemoryIo;
using zeltest::Rng;

std::vector<uint8_t> Decode(LzDecoder& decoder, MemoryIo& io, const std::vector<uint8_t>& packed,
                            size_t expected, bool solid, int version = 29) {
  io.load(packed);
  decoder.expectedSize = expected;
  decoder.decode(version, solid);
  return io.output;
}

// Prose-like text: a few hundred made-up words of varied length, picked with a skewed
// distribution, with punctuation and line breaks, so matches of every length and
// distance occur.
std::vector<uint8_t> Text(size_t size, uint32_t seed) {
  Rng r{seed};
  std::vector<std::string> words;
  for (int i = 0; i < 400; i++) {
    std::string w;
    for (uint32_t n = 2 + r.next() % 9; n > 0; n--) w += char('a' + r.next() % 26);
    words.push_back(w);
  }
  std::vector<uint8_t> v;
  while (v.size() < size) {
    uint32_t a = r.next() % 400, b = r.next() % 400;
    const std::string& w = words[std::min(a, b) * std::min(a, b) / 400];  // skewed
    v.insert(v.end(), w.begin(), w.end());
    uint32_t k = r.next() % 16;
    v.push_back(k == 0 ? '\n' : k == 1 ? ',' : k == 2 ? '.' : ' ');
  }
  v.resize(size);
  return v;
}

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  Rng r{seed};
  std::vector<uint8_t> v(size);
  for (auto& b : v) b = uint8_t(r.next() >> 7);
  return v;
}

// Records that repeat with small changes: exercises recent distances and short matches.
std::vector<uint8_t> Records(size_t size, uint32_t seed) {
  Rng r{seed};
  std::vector<uint8_t> v;
  while (v.size() < size) {
    uint32_t id = r.next() % 5000;
    for (int k = 0; k < 4; k++) v.push_back(uint8_t(id >> (k * 3)));
    const char tag[] = "name=entry;kind=";
    v.insert(v.end(), tag, tag + sizeof tag - 1);
    v.push_back(uint8_t('a' + r.next() % 3));
    for (int k = 0; k < 8; k++) v.push_back(uint8_t(k * (id & 7)));
  }
  v.resize(size);
  return v;
}

// Noise, then the same noise again 5 MiB later: only matches reaching far back (past the
// bonus distances, inside the window) or beyond it (not allowed) can help.
std::vector<uint8_t> FarRepeat() {
  std::vector<uint8_t> block = Noise(300000, 7);
  std::vector<uint8_t> v = block;
  std::vector<uint8_t> filler = Text(3800000, 8);
  v.insert(v.end(), filler.begin(), filler.end());
  v.insert(v.end(), block.begin(), block.end());  // ~3.8 MiB back: inside the window
  std::vector<uint8_t> more = Noise(600000, 9);
  v.insert(v.end(), more.begin(), more.end());
  v.insert(v.end(), block.begin(), block.end());  // first copy now >4 MiB back
  return v;
}

struct Sample {
  const char* name;
  std::vector<uint8_t> data;
};

std::vector<Sample> Samples() {
  std::vector<uint8_t> mixed = Text(200000, 3);
  std::vector<uint8_t> noise = Noise(100000, 4);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  std::vector<uint8_t> runs(70000, 'x');
  for (size_t i = 0; i < runs.size(); i += 1000) runs[i] = uint8_t(i / 1000);
  return {
      {"empty", {}},
      {"one byte", {42}},
      {"text", Text(300000, 1)},
      {"records", Records(400000, 2)},
      {"text then noise", mixed},
      {"noise", Noise(50000, 5)},
      {"runs", runs},
  };
}

TEST(LzRoundTrip, EveryLevelRestoresTheData) {
  LzDecoder decoder;
  MemoryIo io;
  decoder.create(&io);
  for (const Sample& s : Samples()) {
    for (int level = 1; level <= 5; level++) {
      SCOPED_TRACE(std::string(s.name) + " level " + std::to_string(level));
      auto packed = vekpack::lz::CompressBuffer(s.data.data(), s.data.size(), level);
      EXPECT_EQ(Decode(decoder, io, packed, s.data.size(), false), s.data);
    }
  }
}

TEST(LzRoundTrip, DataLargerThanTheWindowWithFarMatches) {
  std::vector<uint8_t> data = FarRepeat();
  LzDecoder decoder;
  MemoryIo io;
  decoder.create(&io);
  for (int level : {1, 3}) {
    SCOPED_TRACE(level);
    auto packed = vekpack::lz::CompressBuffer(data.data(), data.size(), level);
    EXPECT_EQ(Decode(decoder, io, packed, data.size(), false), data);
    // The repeat within the window is found: much less than the three noise blocks.
    EXPECT_LT(packed.size(), 300000u + 600000u + 300000u + 1200000u);
  }
}

TEST(LzRoundTrip, FedInSmallPiecesGivesTheSameBytes) {
  std::vector<uint8_t> data = Records(3000000, 11);
  LzEncoder encoder(3);
  std::vector<uint8_t> packed;
  encoder.beginFile(false);
  for (size_t at = 0; at < data.size(); at += 77777)
    encoder.write(data.data() + at, std::min<size_t>(77777, data.size() - at), packed);
  encoder.endFile(packed);
  EXPECT_EQ(packed, vekpack::lz::CompressBuffer(data.data(), data.size(), 3));
}

TEST(LzRoundTrip, SolidStreamOfManyFilesWithOneDecodedWithoutOutput) {
  std::vector<std::vector<uint8_t>> files;
  for (uint32_t i = 0; i < 40; i++) {
    std::vector<uint8_t> f = Records(500 + i * 97, 100 + i % 3);  // repeats across files
    if (i % 9 == 4) f.clear();                                  // a few empty files
    files.push_back(f);
  }
  for (int level : {1, 3, 5}) {
    SCOPED_TRACE(level);
    LzEncoder encoder(level);
    std::vector<std::vector<uint8_t>> packed;
    size_t total = 0;
    for (size_t i = 0; i < files.size(); i++) {
      std::vector<uint8_t> p;
      encoder.beginFile(i > 0);
      encoder.write(files[i].data(), files[i].size(), p);
      encoder.endFile(p);
      total += p.size();
      packed.push_back(p);
    }
    LzDecoder decoder;
    MemoryIo io;
    decoder.create(&io);
    for (size_t i = 0; i < files.size(); i++) {
      SCOPED_TRACE(i);
      std::vector<uint8_t> out = Decode(decoder, io, packed[i], files[i].size(), i > 0);
      // File 20 stands for one that is not selected: decoded, output thrown away.
      if (i != 20) {
        EXPECT_EQ(out, files[i]);
      }
    }
    size_t raw = 0;
    for (auto& f : files) raw += f.size();
    EXPECT_LT(total, raw / 4);  // later files reuse earlier ones
  }
}

}  // namespace
