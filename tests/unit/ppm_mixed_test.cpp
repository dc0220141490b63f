// LZ and PPM blocks chosen stretch by stretch in one stream: files that switch kinds
// inside themselves, solid streams that mix text and binary files, matches of either
// kind into bytes the other kind coded, and filters shared by both; every stream must
// come back exact through the module's decoder.
#include <gtest/gtest.h>

#include <string>

#include "ppm_test_inputs.h"
#include "vekpack/ppm/mixed_stream_coder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vekpack::ppm::MixedStreamCoder;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes slice(const Bytes& b, size_t from, size_t n) { return Bytes(b.begin() + from, b.begin() + from + n); }

// Call-heavy machine code: an E8 call every 11 bytes to a few targets (not text).
Bytes code(size_t n) {
  Bytes out;
  uint32_t s = 3;
  while (out.size() < n) {
    s = ppmtest::lcg(s);
    uint32_t rel = 0x1000 + ((s >> 16) % 8) * 0x40 - uint32_t(out.size() + 5);
    out.push_back(0xE8);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(rel >> (8 * i)));
    for (int i = 0; i < 6; ++i) out.push_back(uint8_t(0x50 + (s >> (4 * i)) % 8));
  }
  out.resize(n);
  return out;
}

// Text with one control character in 30 bytes: too many for the text test, so LZ codes it.
Bytes almostText(size_t n) {
  Bytes out = ppmtest::words(n);
  for (size_t i = 0; i < out.size(); i += 30) out[i] = 0x01;
  return out;
}

TEST(MixedStream, SwitchesInsideFilesAndMixesKindsInSolidStreams) {
  const size_t S = MixedStreamCoder::kStretch;
  const Bytes text = ppmtest::words(400000), noise = ppmtest::lcgBytes(200000), calls = code(2 * S),
              nearText = almostText(100000);
  const std::vector<Bytes> files = {
      // text, noise, text, code, text in whole stretches (four switches), and a short
      // noise tail that stays with PPM
      cat({slice(text, 0, 2 * S), slice(noise, 0, S), slice(text, 2 * S, S), calls, slice(text, 3 * S, S),
           slice(noise, 100000, 2000)}),
      slice(noise, 110000, 70000),                                 // binary after text
      slice(text, 280000, 90000),                                  // text after binary
      slice(noise, 180000, 3000),                                  // small files
      slice(text, 370000, 2000),
      cat({nearText, slice(nearText, 0, 65536)}),                  // LZ stretches of text...
      cat({slice(text, 0, 40000), slice(noise, 110000, 70000)}),   // ...and far repeats
  };
  struct Case {
    const char* name;
    int level;
    const char* filter;
    bool solid;
  };
  const Case cases[] = {
      {"-m4 solid, filters", 4, "auto", true},
      {"-m5 solid, no filters", 5, "off", true},
      {"-m4 separate files, x86 filter", 4, "x86", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vekpack::PackOptions options;
    options.level = c.level;
    options.filterMode = c.filter;
    MixedStreamCoder coder(options, vekpack::ppm::PpmParams{6, 8});
    std::vector<ppmtest::PackedFile> coded;
    for (size_t i = 0; i < files.size(); ++i) {
      ppmtest::PackedFile f{{}, files[i].size()};
      coder.beginFile(c.solid && i > 0);
      for (size_t at = 0; at < files[i].size(); at += 40000)
        coder.write(files[i].data() + at, std::min<size_t>(40000, files[i].size() - at), f.packed);
      coder.endFile(f.packed);
      coded.push_back(std::move(f));
      if (i == 0) {
        EXPECT_EQ(coder.counts().switches, 4u);
      }
    }
    EXPECT_GT(coder.counts().ppmStretches, 0u);
    EXPECT_GT(coder.counts().lzStretches, 0u);

    std::vector<Bytes> back = ppmtest::decodeFiles(coded, c.solid);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(back[i] == files[i]) << "file " << i;
    // In one stream the last file's noise is a far match into file 1, across PPM blocks.
    if (c.solid) {
      EXPECT_LT(coded[6].packed.size(), 40000u);
    }
  }
}

}  // namespace
