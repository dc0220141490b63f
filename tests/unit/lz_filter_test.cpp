// Filters inside LZ streams: the packer's LZ encoder plans filter blocks, codes the
// transformed bytes and sends the records (code 257); the module's LZ decoder must give
// back the original files, solid or not, at every level, and x86 code and tables must
// come out smaller than without filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/memory_io.h"
#include "support/pseudo_random.h"
#include "unpack/lz_decoder.h"
#include "vekpack/filters/custom_filter.h"
#include "vekpack/filters/stream_filters.h"
#include "vekpack/lz/lz_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vekpack::FilterMode;
using vekpack::FilterSettings;

using zeltest::MemoryIo;
using zeltest::Rng;

// Machine-code-like bytes: short instruction patterns and, every few instructions, a
// call (E8 rel32) to one of a few hundred functions. The relative operands differ at
// every call site; the absolute targets repeat, which is what the x86 filter exposes.
Bytes CallDenseCode(size_t size, uint32_t seed) {
  static const std::vector<Bytes> patterns = {
      {0x55}, {0x48, 0x89, 0xE5}, {0x48, 0x83, 0xEC, 0x20}, {0x8B, 0x45, 0xFC}, {0x89, 0x45, 0xF8},
      {0x31, 0xC0}, {0x5D, 0xC3}, {0x48, 0x8D, 0x4D, 0xF0}, {0x85, 0xC0}, {0x74, 0x0A}, {0x90},
  };
  Rng r{seed};
  std::vector<uint32_t> functions;
  for (int i = 0; i < 300; i++) functions.push_back(r.next() % uint32_t(size));
  Bytes v;
  while (v.size() + 5 < size) {
    if (r.next() % 4 == 0) {
      uint32_t target = functions[std::min(r.next() % 300, r.next() % 300)];
      uint32_t rel = target - uint32_t(v.size() + 5);
      v.push_back(0xE8);
      for (int k = 0; k < 4; k++) v.push_back(uint8_t(rel >> (8 * k)));
    } else {
      const Bytes& p = patterns[r.next() % patterns.size()];
      v.insert(v.end(), p.begin(), p.end());
    }
  }
  v.resize(size, 0x90);
  return v;
}

// A table of 4-byte rows whose columns change slowly: poor for LZ as it is, good after
// the delta filter.
Bytes SlowTable(size_t rows, uint32_t seed) {
  Rng r{seed};
  Bytes v;
  uint8_t col[4] = {10, 200, 7, 99};
  for (size_t i = 0; i < rows; i++)
    for (uint8_t& c : col) {
      c = uint8_t(c + r.next() % 5);
      v.push_back(c);
    }
  return v;
}

Bytes Text(size_t size) {
  static const char words[] = "the packer writes filtered blocks and the module restores them ";
  Bytes v;
  while (v.size() < size) v.insert(v.end(), words, words + sizeof words - 1);
  v.resize(size);
  return v;
}

// The start of a DLL of the Wine install when there is one (real compiler output, its
// headers and first code section).
Bytes WineDll() {
  for (const char* name : {"advapi32.dll", "gdi32.dll", "kernelbase.dll"}) {
    std::ifstream in(std::string("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/") + name, std::ios::binary);
    Bytes v(std::istreambuf_iterator<char>(in), {});
    if (!v.empty()) {
      v.resize(std::min<size_t>(v.size(), 600000));
      return v;
    }
  }
  return {};
}

FilterSettings Mode(FilterMode mode, uint32_t channels = 0) {
  FilterSettings s;
  s.mode = mode;
  s.deltaChannels = channels;
  return s;
}

// Packs the files as one stream (solid) or each on its own, fed in pieces so that the
// filters plan piece by piece; returns the packed bytes of every file.
std::vector<Bytes> Pack(const std::vector<Bytes>& files, int level, const FilterSettings& settings, bool solid) {
  vekpack::StreamFilters filters(settings);
  vekpack::lz::LzEncoder encoder(level, &filters);
  std::vector<Bytes> packed;
  for (size_t i = 0; i < files.size(); i++) {
    Bytes p;
    encoder.beginFile(solid && i > 0);
    const Bytes& f = files[i];
    for (size_t at = 0; at < f.size(); at += 300000)
      encoder.write(f.data() + at, std::min<size_t>(300000, f.size() - at), p);
    encoder.endFile(p);
    packed.push_back(std::move(p));
  }
  return packed;
}

size_t Total(const std::vector<Bytes>& packed) {
  size_t n = 0;
  for (const Bytes& p : packed) n += p.size();
  return n;
}

void ExpectRestored(const std::vector<Bytes>& files, const std::vector<Bytes>& packed, bool solid) {
  LzDecoder decoder;
  MemoryIo io;
  decoder.create(&io);
  for (size_t i = 0; i < files.size(); i++) {
    io.load(packed[i]);
    decoder.expectedSize = files[i].size();
    decoder.decode(29, solid && i > 0);
    EXPECT_TRUE(io.output == files[i]) << "file " << i;
  }
}

struct Case {
  const char* name;
  Bytes data;
  FilterSettings settings;
};

std::vector<Case> Cases() {
  const char* const addOne =
      "mov r0, 0\nloop: cmp r0, r4\njae done\nadd.b [r0], 1\ninc r0\njmp loop\ndone: ret\n";
  std::string subOne = addOne;
  subOne.replace(subOne.find("add.b"), 5, "sub.b");
  FilterSettings custom;
  custom.custom = vekpack::makeCustomFilter(std::string(addOne) + ".encode\n" + subOne, "test");

  Bytes code = CallDenseCode(300000, 1);
  std::vector<Case> cases = {
      {"x86 auto", code, Mode(FilterMode::Auto)},
      {"x86 forced", code, Mode(FilterMode::X86)},
      {"x86 with jumps", code, Mode(FilterMode::X86Jump)},
      {"table auto", SlowTable(60000, 2), Mode(FilterMode::Auto)},
      {"table delta:4", SlowTable(60000, 2), Mode(FilterMode::Delta, 4)},
      {"program of one's own", Text(150000), custom},
  };
  Bytes dll = WineDll();
  if (!dll.empty()) cases.push_back({"wine dll", dll, Mode(FilterMode::Auto)});
  return cases;
}

TEST(LzFilter, FilteredStreamsRestoreTheFiles) {
  for (const Case& c : Cases()) {
    // The sample, a small file without filters, and the sample again (a solid stream
    // keeps the programs and may match the first copy).
    const std::vector<Bytes> files = {c.data, Text(5000), c.data};
    for (int level : {1, 3, 5})
      for (bool solid : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level) + (solid ? " solid" : ""));
        ExpectRestored(files, Pack(files, level, c.settings, solid), solid);
      }
  }
}

TEST(LzFilter, FiltersMakeCodeAndTablesSmaller) {
  struct SizeCase {
    const char* name;
    Bytes data;
    FilterSettings settings;
    double most;  // filtered size / unfiltered size at most
  };
  std::vector<SizeCase> cases = {
      {"x86 calls", CallDenseCode(300000, 3), Mode(FilterMode::X86), 0.9},
      {"x86 calls, auto", CallDenseCode(300000, 3), Mode(FilterMode::Auto), 0.9},
      {"slow table", SlowTable(60000, 4), Mode(FilterMode::Delta, 4), 0.8},
      {"slow table, auto", SlowTable(60000, 4), Mode(FilterMode::Auto), 0.8},
  };
  for (const SizeCase& c : cases) {
    const std::vector<Bytes> files = {c.data};
    size_t plain = Total(Pack(files, 3, Mode(FilterMode::Off), false));
    size_t filtered = Total(Pack(files, 3, c.settings, false));
    EXPECT_LT(double(filtered), c.most * double(plain)) << c.name << ": " << filtered << " vs " << plain;
  }
}

TEST(LzFilter, FilterOffCodesLikeNoFilters) {
  Bytes code = CallDenseCode(100000, 5);
  EXPECT_EQ(Pack({code}, 3, Mode(FilterMode::Off), false)[0],
            vekpack::lz::CompressBuffer(code.data(), code.size(), 3));
}

}  // namespace
