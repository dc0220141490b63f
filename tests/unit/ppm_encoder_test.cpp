// The packer's PPM encoders behind the compression seam: -mppm codes every file (solid
// archives keep one model), the per-file choice at high LZ levels picks PPM for text when
// it is smaller and LZ otherwise, and every result decodes with the module's decoder.
#include <gtest/gtest.h>

#include <string>

#include "ppm_test_inputs.h"
#include "vekpack/compress.h"
#include "vekpack/ppm/ppm_encoder.h"

namespace {

using vekpack::PackOptions;

struct Packed {
  std::vector<uint8_t> bytes;
  vekpack::FileCoding coding;
};

std::vector<Packed> packFiles(const PackOptions& options, const std::vector<std::vector<uint8_t>>& files) {
  std::unique_ptr<vekpack::Encoder> encoder = vekpack::makeEncoder(options);
  std::vector<Packed> out;
  for (size_t i = 0; i < files.size(); ++i) {
    vekpack::VectorSink sink;
    vekpack::FileInfo info{"file" + std::to_string(i), files[i].size(), options.solid && i > 0};
    encoder->beginFile(info, sink);
    for (size_t at = 0; at < files[i].size(); at += 50000)
      encoder->write(files[i].data() + at, std::min<size_t>(50000, files[i].size() - at), sink);
    vekpack::FileCoding coding = encoder->endFile(sink);
    out.push_back({sink.bytes, coding});
  }
  return out;
}

std::vector<std::vector<uint8_t>> unpackFiles(const std::vector<Packed>& packed,
                                              const std::vector<std::vector<uint8_t>>& files, bool solid) {
  std::vector<ppmtest::PackedFile> in;
  for (size_t i = 0; i < packed.size(); ++i) in.push_back({packed[i].bytes, files[i].size(), packed[i].coding.unpackVersion});
  return ppmtest::decodeFiles(in, solid);
}

// A packed file starts with a PPM block when the top bit of its first byte is set.
bool startsWithPpm(const Packed& p) { return !p.bytes.empty() && (p.bytes[0] & 0x80) != 0; }

TEST(PpmEncoder, MethodsAndPerFileChoice) {
  const std::vector<std::vector<uint8_t>> files = {ppmtest::words(300000), ppmtest::lcgBytes(100000),
                                                   ppmtest::words(20000)};
  struct Case {
    const char* name;
    int level;
    bool ppm;
    bool solid;
    std::vector<bool> expectPpm;
  };
  const Case cases[] = {
      {"-mppm", 0, true, false, {true, true, true}},
      {"-mppm solid", 0, true, true, {true, true, true}},
      {"-m5 choice", 5, false, false, {true, false, true}},
      {"-m3 plain LZ", 3, false, false, {false, false, false}},
      // One stream: how a later file opens depends on how the one before ended.
      {"-m5 solid choice", 5, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackOptions options;
    options.level = c.level;
    options.ppm = c.ppm;
    options.solid = c.solid;
    std::vector<Packed> packed = packFiles(options, files);
    for (size_t i = 0; i < c.expectPpm.size(); ++i) EXPECT_EQ(startsWithPpm(packed[i]), c.expectPpm[i]) << i;
    std::vector<std::vector<uint8_t>> back = unpackFiles(packed, files, c.solid);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(back[i] == files[i]) << i;
  }
}

TEST(PpmEncoder, OptionsBecomeModelParameters) {
  struct Case {
    int order, memoryMb;      // as given to -mppm (0: not given)
    int wantOrder, wantMb;
  };
  for (Case c : {Case{0, 0, 6, 32}, Case{2, 1, 2, 1}, Case{16, 256, 16, 256}, Case{17, 8, 16, 8},
                 Case{20, 8, 19, 8}, Case{64, 8, 64, 8}}) {
    PackOptions options;
    options.ppm = true;
    options.ppmOrder = c.order;
    options.ppmMemoryMb = c.memoryMb;
    vekpack::ppm::PpmParams p = vekpack::ppm::paramsFor(options);
    EXPECT_EQ(p.order, c.wantOrder) << c.order;
    EXPECT_EQ(p.memoryMb, c.wantMb) << c.memoryMb;
  }
}

TEST(PpmEncoder, TextDetection) {
  const std::string text = "Setup=app.exe\r\nTitle=Demo\tinstaller\n";
  EXPECT_TRUE(vekpack::ppm::looksLikeText(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  std::vector<uint8_t> withZero(text.begin(), text.end());
  withZero[5] = 0;
  EXPECT_FALSE(vekpack::ppm::looksLikeText(withZero.data(), withZero.size()));
  std::vector<uint8_t> noise = ppmtest::lcgBytes(4096);
  EXPECT_FALSE(vekpack::ppm::looksLikeText(noise.data(), noise.size()));
}

}  // namespace
