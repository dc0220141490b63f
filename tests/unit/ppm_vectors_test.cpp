// The model's reference vectors: each input coded as a bare model stream must give the
// listed bytes exactly, and decoding those bytes must give the input back, using every
// coded byte. V4 and V5 restart the model many times in 1 MiB.
#include <gtest/gtest.h>

#include <string>

#include "platform/crc32.h"
#include "ppm_test_inputs.h"

namespace {

uint32_t crcOf(const std::vector<uint8_t>& data) {
  return Crc32(0xFFFFFFFFu, data.data(), data.size()) ^ 0xFFFFFFFFu;
}

std::string hexPrefix(const std::vector<uint8_t>& data, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n && i < data.size(); ++i) {
    s += kHex[data[i] >> 4];
    s += kHex[data[i] & 15];
  }
  return s;
}

const char kText[] =
    "A small installer reads its own archive, predicts every byte from the bytes before it, and "
    "writes the files back to disk exactly as they were packed; when the model runs out of memory "
    "it starts again from nothing.";

const char kV2[] =
    "40def8ffd4b55facd7af38436ea17c31b74e2b61482524d7d6133ca1664ac59f8dbf84a8c13b58f62449e0dedc034c53"
    "a9734f1a9e23cf30cf1cbb94d7fba2f1b2a60fd9d62812456ce0594e725f45f523be2b8778e576f12867b534df0269e7"
    "3dccab09a2ddf77122d3ab5bea6ea6db78e6c00c16a02a780d68f1119799f3b39bc6f77d466f26b9c81000";

struct Vector {
  const char* id;
  std::vector<uint8_t> input;
  uint32_t inputCrc;  // 0: not listed
  int order;
  uint32_t memory;
  size_t codedLength;
  uint32_t codedCrc;
  std::string codedPrefix;  // hex of the first bytes (all of them for short vectors)
  uint32_t restarts;        // model restarts on running out of memory
};

std::vector<Vector> vectors() {
  constexpr uint32_t kMiB = 1u << 20;
  return {
      {"V1", std::vector<uint8_t>(64, 'a'), 0, 6, 16 * kMiB, 7, 0xADB7DB86, "60fe7a9cc5e100", 0},
      {"V2", ppmtest::bytesOf(kText), 0x9786645C, 6, 16 * kMiB, 139, 0x506F3715, kV2, 0},
      {"V3", ppmtest::lcgBytes(4096), 0x869007D4, 4, 8 * kMiB, 4266, 0x9874F0CB,
       "0b659634db2e7da4d020ff714def20fa0394cdb9b9a7f831ad0be6fa10869d7b", 0},
      {"V4", ppmtest::words(262144), 0xCF61B78B, 8, 1 * kMiB, 56820, 0xF4C82BA9,
       "62051688778786b152c148584b4f887f0fc00a71e1ec50a5b869e9656a0b0b85", 3},
      {"V5", ppmtest::lcgBytes(600000), 0x3B6FB384, 3, 1 * kMiB, 613131, 0xBDDDAC74,
       "0b659634db2e7da4d020ff714def20fa0394cdb9b9a7f831ad0be6fa10869d7b", 12},
  };
}

TEST(PpmVectors, EncoderReproducesAndDecoderReturnsEveryVector) {
  for (const Vector& v : vectors()) {
    SCOPED_TRACE(v.id);
    if (v.inputCrc != 0) {
      ASSERT_EQ(crcOf(v.input), v.inputCrc) << "input generator";
    }
    uint32_t restarts = 0;
    std::vector<uint8_t> coded = ppmtest::encodeBare(v.input, v.order, v.memory, &restarts);
    EXPECT_EQ(restarts, v.restarts);
    EXPECT_EQ(coded.size(), v.codedLength);
    EXPECT_EQ(crcOf(coded), v.codedCrc);
    EXPECT_EQ(hexPrefix(coded, v.codedPrefix.size() / 2), v.codedPrefix);

    ppmtest::BareDecode back = ppmtest::decodeBare(coded, v.order, v.memory, v.input.size());
    EXPECT_TRUE(back.bytes == v.input) << "decoded " << back.bytes.size() << " bytes";
    EXPECT_EQ(back.consumed, coded.size());
  }
}

// V4's restarts come from the unit area running out: the allocator must merge free blocks
// and take units from the text side exactly as often as the reference model did.
TEST(PpmVectors, AllocatorAccountingOfV4) {
  std::vector<uint8_t> out;
  PpmModelEncoder enc(out);
  ASSERT_TRUE(enc.start(8, 1u << 20));
  enc.startRange();
  for (uint8_t b : ppmtest::words(262144)) enc.encodeSymbol(b);
  EXPECT_EQ(enc.restartCount(), 3u);
  EXPECT_EQ(enc.allocator().mergeCount, 49u);
  EXPECT_EQ(enc.allocator().textSideTakes, 12188u);
}

}  // namespace
