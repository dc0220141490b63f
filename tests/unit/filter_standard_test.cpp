// The seven standard filters as built-in code, the program bytes the packer sends for
// them, and the packer's forward transforms coming back exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/crc32.h"
#include "support/pseudo_random.h"
#include "unpack/filter_standard.h"
#include "unpack/filter_vm.h"
#include "vekpack/filters/filter_planner.h"
#include "vekpack/filters/standard_programs.h"

using namespace zel;

namespace {

using zeltest::pseudoRandom;

struct Output {
  std::vector<uint8_t> bytes;
  uint32_t address;
};

// Runs a standard filter the way a filter record would: block at 0, R4 = length,
// global fields preset (output size = block length, output address = 0).
Output runFilter(StandardFilter kind, const std::vector<uint8_t>& block, uint32_t r0 = 0, uint32_t r1 = 0,
                 uint32_t r6 = 0) {
  static FilterVm vm;
  vm.loadMemory(0, block.data(), uint32_t(block.size()));
  for (uint32_t& r : vm.r) r = 0;
  vm.r[0] = r0;
  vm.r[1] = r1;
  vm.r[4] = uint32_t(block.size());
  vm.r[6] = r6;
  vm.writeWord(kVmGlobalAddress + kGlobalBlockLength, uint32_t(block.size()));
  vm.writeWord(kVmGlobalAddress + kGlobalOutputAddress, 0);
  runStandardFilter(kind, vm);
  uint32_t at = vm.readWord(kVmGlobalAddress + kGlobalOutputAddress);
  uint32_t size = vm.readWord(kVmGlobalAddress + kGlobalBlockLength);
  return {std::vector<uint8_t>(vm.memory() + at, vm.memory() + at + size), at};
}

}  // namespace

TEST(StandardFilters, Examples) {
  struct Case {
    const char* name;
    StandardFilter kind;
    std::vector<uint8_t> in;
    uint32_t r0, r6;
    std::vector<uint8_t> out;
    uint32_t address;
  } cases[] = {
      {"delta, 2 channels", StandardFilter::Delta, {1, 2, 3, 4}, 2, 0, {255, 253, 253, 249}, 4},
      {"case restore", StandardFilter::CaseRestore, {2, 0x61, 2, 2, 0x62}, 0, 0, {0x41, 2, 0x62}, 5},
      {"x86, 4 bytes: unchanged", StandardFilter::X86Call, {0xE8, 5, 0, 0}, 0, 0, {0xE8, 5, 0, 0}, 0},
      {"x86, E8 in the last four bytes: unchanged",
       StandardFilter::X86Call,
       {0x90, 0x90, 0x90, 0xE8, 0x10, 0, 0},
       0,
       0,
       {0x90, 0x90, 0x90, 0xE8, 0x10, 0, 0},
       0},
      // Absolute 0x100 at operand position 1 (+ offset 0x1000) becomes relative 0x100 - 0x1001.
      {"x86, absolute to relative",
       StandardFilter::X86Call,
       {0xE8, 0x00, 0x01, 0, 0, 0x90},
       0,
       0x1000,
       {0xE8, 0xFF, 0xF0, 0xFF, 0xFF, 0x90},
       0},
      // A negative stored value whose sum with the position is not negative gains 16 MiB.
      {"x86, negative in range",
       StandardFilter::X86Call,
       {0xE8, 0xFF, 0xFF, 0xFF, 0xFF, 0x90},
       0,
       0x10,
       {0xE8, 0xFF, 0xFF, 0xFF, 0x00, 0x90},
       0},
      {"x86 without jumps leaves E9", StandardFilter::X86Call, {0xE9, 0, 1, 0, 0, 0x90}, 0, 0x1000,
       {0xE9, 0, 1, 0, 0, 0x90}, 0},
      {"x86 with jumps converts E9", StandardFilter::X86CallJump, {0xE9, 0, 1, 0, 0, 0x90}, 0, 0x1000,
       {0xE9, 0xFF, 0xF0, 0xFF, 0xFF, 0x90}, 0},
      {"rgb, one row", StandardFilter::RgbPredict, {1, 2, 3, 4, 5, 6}, 3 + 6, 0, {252, 253, 248, 246, 249, 238}, 6},
      {"audio, one channel", StandardFilter::AudioPredict, {1, 2, 3}, 1, 0, {255, 253, 250}, 3},
  };
  for (const Case& c : cases) {
    Output out = runFilter(c.kind, c.in, c.r0, 0, c.r6);
    EXPECT_EQ(out.bytes, c.out) << c.name;
    EXPECT_EQ(out.address, c.address) << c.name;
  }
}

TEST(StandardFilters, Ia64ProcessesOnlyWholeBundlesBeforeTheLastTwentyOneBytes) {
  // Template 0x10 marks slot 2 as a branch; opcode 5 at bit 41*2+5+37 = 124.
  std::vector<uint8_t> block(32, 0);
  for (int bundle = 0; bundle < 2; bundle++) {
    uint8_t* p = block.data() + 16 * bundle;
    p[0] = 0x10;
    p[124 / 8] |= uint8_t(5 << (124 % 8));
    p[100 / 8] |= uint8_t(0x7 << (100 % 8));  // target bits start at 41*2+5+13 = 100
  }
  Output out = runFilter(StandardFilter::Ia64Branch, block, 0, 0, 16 * 3);  // bundle number 3
  std::vector<uint8_t> expect = block;
  // First bundle: 7 - 3 = 4 in the 20-bit field; the second stays as it was.
  expect[100 / 8] = uint8_t((expect[100 / 8] & 0x0F) | (4 << 4));
  EXPECT_EQ(out.bytes, expect);
}

TEST(StandardFilters, HostileParametersStayInsideMemory) {
  // Odd widths, channel counts and positions: the sanitizers watch every access.
  std::vector<uint8_t> block = pseudoRandom(5000, 7);
  const uint32_t values[] = {0, 1, 2, 3, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 4999, 5000, 123456};
  for (StandardFilter kind : {StandardFilter::RgbPredict, StandardFilter::AudioPredict, StandardFilter::Delta,
                              StandardFilter::X86CallJump, StandardFilter::Ia64Branch})
    for (uint32_t a : values)
      for (uint32_t b : {0u, 5u, 0xFFFFFFFFu}) runFilter(kind, block, a, b, a);
  SUCCEED();
}

TEST(StandardFilters, TooLongBlocksAreLeftAsTheyAre) {
  std::vector<uint8_t> big(kTwoAreaFilterLimit, 2);
  EXPECT_EQ(runFilter(StandardFilter::Delta, big, 1).address, kTwoAreaFilterLimit);
  EXPECT_EQ(runFilter(StandardFilter::CaseRestore, big).address, 0u);  // nothing at all is done
  std::vector<uint8_t> code(kX86FilterLimit, 0xE8);
  EXPECT_EQ(runFilter(StandardFilter::X86Call, code, 0, 0, 0).bytes, code);
}

TEST(StandardPrograms, ChecksumAndCrcMatchAndTheDecoderRecognisesThem) {
  for (const StandardFilterSignature& sig : kStandardFilterSignatures) {
    const std::vector<uint8_t>& p = vekpack::standardProgram(sig.kind);
    ASSERT_EQ(p.size(), sig.length);
    uint8_t x = 0;
    for (size_t i = 1; i < p.size(); i++) x ^= p[i];
    EXPECT_EQ(p[0], x) << int(sig.kind);
    EXPECT_EQ(~Crc32(0xFFFFFFFFu, p.data(), p.size()), sig.crc) << int(sig.kind);
    VmCode code;
    FilterVm::prepareProgram(p.data(), uint32_t(p.size()), code);
    EXPECT_EQ(code.standardKind, int(sig.kind));
    ASSERT_FALSE(code.instructions.empty());
    EXPECT_EQ(code.instructions[0].opcode, kOpRunStandardFilter);
  }
}

TEST(ForwardTransforms, X86AndDeltaComeBackExactly) {
  // Code-like data: calls with targets near and far, backwards and forwards, plus
  // random bytes, at file offsets small and beyond 16 MiB.
  std::vector<uint8_t> code = pseudoRandom(0x20000, 3);
  for (size_t i = 0; i + 5 < code.size(); i += 37) {
    code[i] = (i % 2) ? 0xE8 : 0xE9;
    uint32_t rel = uint32_t(int32_t(i % 5000) - 2500) * 97u;
    if (i % 7 == 0) rel = 0x00FFFFF0u;
    std::memcpy(&code[i + 1], &rel, 4);
  }
  for (uint32_t offset : {0u, 0x1234u, 0x00FFFF00u, 0x01800000u, 0x7E000000u})
    for (bool jumps : {false, true}) {
      std::vector<uint8_t> t = code;
      vekpack::x86Encode(t.data(), uint32_t(t.size()), offset, jumps);
      EXPECT_NE(t, code);
      Output out = runFilter(jumps ? StandardFilter::X86CallJump : StandardFilter::X86Call, t, 0, 0, offset);
      EXPECT_EQ(out.bytes, code) << offset << " " << jumps;
    }
  std::vector<uint8_t> table = pseudoRandom(30000, 5);
  for (uint32_t channels : {1u, 2u, 3u, 4u, 7u, 16u}) {
    std::vector<uint8_t> t = table;
    vekpack::deltaEncode(t.data(), uint32_t(t.size()), channels);
    EXPECT_EQ(runFilter(StandardFilter::Delta, t, channels).bytes, table) << channels;
  }
}
