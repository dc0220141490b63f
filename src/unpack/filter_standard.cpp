// Built-in code for the standard filters. Each works on the machine's memory with the
// block at address 0 and its length in R4; blocks beyond a filter's limit are left as
// they are. Reads that depend on register values from the stream are masked to the
// machine's memory, so odd parameters give odd output but never stray accesses.
#include "unpack/filter_standard.h"

#include <cstdlib>

#include "platform/crc32.h"
#include "unpack/filter_vm.h"

namespace zel {

// Each entry ties a filter kind to the exact length and CRC of its program bytes.
const StandardFilterSignature kStandardFilterSignatures[kStandardFilterCount] = {
    {StandardFilter::X86Call, 53, 0xAD576887u},     {StandardFilter::X86CallJump, 57, 0x3CD7E57Eu},
    {StandardFilter::Ia64Branch, 120, 0x3769893Fu}, {StandardFilter::Delta, 29, 0x0E06077Du},
    {StandardFilter::RgbPredict, 149, 0x1C2C5DC8u}, {StandardFilter::AudioPredict, 216, 0xBC85E701u},
    {StandardFilter::CaseRestore, 40, 0x46B9C560u},
};

StandardFilter recognizeStandardFilter(const uint8_t* bytes, uint32_t length) {
  bool lengthKnown = false;
  // Length first: a program of no listed length is never hashed.
  for (const StandardFilterSignature& s : kStandardFilterSignatures) lengthKnown |= s.length == length;
  if (!lengthKnown) return StandardFilter::None;
  uint32_t crc = ~Crc32(0xFFFFFFFFu, bytes, length);
  for (const StandardFilterSignature& s : kStandardFilterSignatures)
    if (s.length == length && s.crc == crc) return s.kind;
  return StandardFilter::None;
}

namespace {

uint32_t loadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void storeLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Turns the 32-bit operand after each 0xE8 byte (and 0xE9 when jumps is set) from absolute back to
// relative, using its position i + R6. Example: with i 10 and R6 1000, operand 1500 becomes 490;
// operand -5 becomes -5 + 0x1000000, since -5 + 1010 is not negative; operands from 0x1000000 up
// stay.
void x86Restore(FilterVm& vm, uint32_t n, bool jumps) {
  if (n >= kX86FilterLimit || n < 5) return;
  uint8_t* mem = vm.memory();
  const uint32_t offset = vm.r[6];
  // n - 4 keeps every operand inside the block; after a match i skips the operand whether or not
  // it changed.
  for (uint32_t i = 0; i < n - 4;) {
    uint8_t op = mem[i++];
    if (op != 0xE8 && !(jumps && op == 0xE9)) continue;
    uint32_t pos = i + offset;
    int32_t a = int32_t(loadLe32(mem + i));
    if (a < 0) {
      if (int32_t(uint32_t(a) + pos) >= 0) storeLe32(mem + i, uint32_t(a) + 0x1000000u);
    } else if (a < 0x1000000) {
      storeLe32(mem + i, uint32_t(a) - pos);
    }
    i += 4;
  }
}

uint32_t bitField(const uint8_t* bundle, uint32_t bitPos, uint32_t bits) {
  return (loadLe32(bundle + bitPos / 8) >> (bitPos % 8)) & ((1u << bits) - 1);
}

void setBitField(uint8_t* bundle, uint32_t bitPos, uint32_t bits, uint32_t value) {
  uint8_t* p = bundle + bitPos / 8;
  uint32_t shift = bitPos % 8, mask = ((1u << bits) - 1) << shift;
  storeLe32(p, (loadLe32(p) & ~mask) | ((value << shift) & mask));
}

// Works on 16-byte bundles numbered from R6 / 16. The low five bits of the first byte select the
// slots to check, and templates below 16 are skipped; in each checked slot whose 4-bit field at
// +37 is 5, the 20-bit field at +13 is reduced by the bundle number, modulo 2^20.
void ia64Restore(FilterVm& vm, uint32_t n) {
  static const uint8_t kSlotMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  if (n >= kX86FilterLimit || n <= 21) return;
  uint8_t* mem = vm.memory();
  uint32_t bundle = vm.r[6] / 16;
  // The n - 21 bound keeps the 4-byte loads of the last slot's fields inside the block.
  for (uint32_t p = 0; p < n - 21; p += 16, bundle++) {
    int templ = int(mem[p] & 31) - 16;
    if (templ < 0) continue;
    uint32_t slots = kSlotMasks[templ];
    for (uint32_t s = 0; s < 3; s++) {
      if (!(slots & (1u << s))) continue;
      uint32_t bitPos = 41 * s + 5;
      if (bitField(mem + p, bitPos + 37, 4) != 5) continue;
      uint32_t target = (bitField(mem + p, bitPos + 13, 20) - bundle) & 0xFFFFF;
      setBitField(mem + p, bitPos + 13, 20, target);
    }
  }
}

// The input holds each channel's bytes in a run, and the output at n interleaves them every R0
// bytes, each byte being the channel's previous output minus the input. Example with R0 2 and
// input a b c d: out[4] = -a, out[6] = out[4] - b, out[5] = -c, out[7] = out[5] - d.
void deltaRestore(FilterVm& vm, uint32_t n) {
  // The output address is set even for a block too large to restore.
  vm.writeWord(kVmGlobalAddress + kGlobalOutputAddress, n);
  if (n >= kTwoAreaFilterLimit) return;
  uint8_t* mem = vm.memory();
  const uint64_t channels = vm.r[0];
  uint32_t src = 0;
  for (uint64_t c = 0; c < channels && c < n; c++) {
    uint8_t prev = 0;
    for (uint64_t d = n + c; d < 2 * uint64_t(n); d += channels) mem[d] = prev = uint8_t(prev - mem[src++]);
  }
}

void rgbRestore(FilterVm& vm, uint32_t n) {
  vm.writeWord(kVmGlobalAddress + kGlobalOutputAddress, n);
  if (n >= kTwoAreaFilterLimit) return;
  uint8_t* mem = vm.memory();
  // The same byte one row up lies width bytes back.
  const int64_t width = int64_t(vm.r[0]) - 3;
  const uint32_t redPos = vm.r[1];
  // Masked, because a hostile width can point the row above anywhere.
  auto dest = [&](int64_t i) -> uint8_t& { return mem[uint32_t(n + i) & kVmMemoryMask]; };
  uint32_t src = 0;
  for (uint32_t c = 0; c < 3; c++) {
    uint32_t prev = 0;
    for (uint32_t i = c; i < n; i += 3) {
      int64_t up = int64_t(i) - width;
      uint32_t predicted = prev;
      // Only once a full row plus one pixel is decoded does the predictor pick whichever of left,
      // above and upper-left is closest to left + above - upperLeft, ties going to left, then
      // above; before that it is the plane's previous byte.
      if (up >= 3) {
        int left = int(prev), above = dest(up), upperLeft = dest(up - 3);
        int p = left + above - upperLeft;
        int pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - upperLeft);
        predicted = uint32_t(pa <= pb && pa <= pc ? left : pb <= pc ? above : upperLeft);
      }
      prev = uint8_t(predicted - mem[src++]);
      dest(i) = uint8_t(prev);
    }
  }
  // From R1 on, the middle byte of each triple is added back to the bytes on either side of it.
  for (uint64_t i = redPos; i + 2 < n; i += 3) {
    uint8_t green = dest(int64_t(i) + 1);
    dest(int64_t(i)) = uint8_t(dest(int64_t(i)) + green);
    dest(int64_t(i) + 2) = uint8_t(dest(int64_t(i) + 2) + green);
  }
}

// Per channel, a prediction from the last sample and three weighted deltas, minus the input byte,
// gives the output byte at n + i.
void audioRestore(FilterVm& vm, uint32_t n) {
  vm.writeWord(kVmGlobalAddress + kGlobalOutputAddress, n);
  if (n >= kTwoAreaFilterLimit) return;
  uint8_t* mem = vm.memory();
  const uint64_t channels = vm.r[0];
  uint32_t src = 0;
  for (uint64_t c = 0; c < channels && c < n; c++) {
    uint32_t prev = 0, count = 0;
    int32_t prevDelta = 0, d1 = 0, d2 = 0, d3 = 0, k1 = 0, k2 = 0, k3 = 0;
    uint32_t dif[7] = {};
    for (uint64_t i = c; i < n; i += channels) {
      d3 = d2;
      d2 = prevDelta - d1;
      d1 = prevDelta;
      uint32_t predicted = 8 * prev + uint32_t(k1 * d1 + k2 * d2 + k3 * d3);
      predicted = (predicted >> 3) & 0xFF;
      uint32_t cur = mem[src++];
      predicted -= cur;
      mem[n + i] = uint8_t(predicted);
      prevDelta = int8_t(uint8_t(predicted - prev));
      prev = uint8_t(predicted);
      int32_t e = int32_t(int8_t(uint8_t(cur))) * 8;
      dif[0] += uint32_t(std::abs(e));
      dif[1] += uint32_t(std::abs(e - d1));
      dif[2] += uint32_t(std::abs(e + d1));
      dif[3] += uint32_t(std::abs(e - d2));
      dif[4] += uint32_t(std::abs(e + d2));
      dif[5] += uint32_t(std::abs(e - d3));
      dif[6] += uint32_t(std::abs(e + d3));
      // Every 32 samples, starting with the first, the smallest of the seven error sums moves one
      // weight by one step within -17..16, and the sums restart.
      if ((count & 31) == 0) {
        uint32_t best = 0;
        for (uint32_t j = 1; j < 7; j++)
          if (dif[j] < dif[best]) best = j;
        for (uint32_t& d : dif) d = 0;
        switch (best) {
          case 1: if (k1 >= -16) k1--; break;
          case 2: if (k1 < 16) k1++; break;
          case 3: if (k2 >= -16) k2--; break;
          case 4: if (k2 < 16) k2++; break;
          case 5: if (k3 >= -16) k3--; break;
          case 6: if (k3 < 16) k3++; break;
          default: break;
        }
      }
      count++;
    }
  }
}

// Byte 2 escapes: 2 2 gives a 2, and 2 followed by x gives x - 32, e.g. 2 'a' gives 'A'; any other
// byte is copied.
void caseRestore(FilterVm& vm, uint32_t n) {
  if (n >= kTwoAreaFilterLimit) return;
  uint8_t* mem = vm.memory();
  uint32_t out = n;
  for (uint32_t src = 0; src < n;) {
    uint8_t c = mem[src++];
    if (c == 2) {
      c = mem[src++];
      if (c != 2) c = uint8_t(c - 32);
    }
    mem[out++] = c;
  }
  // The output can be shorter than the input, so its length is written back along with its
  // address.
  vm.writeWord(kVmGlobalAddress + kGlobalBlockLength, out - n);
  vm.writeWord(kVmGlobalAddress + kGlobalOutputAddress, n);
}

}  // namespace

void runStandardFilter(StandardFilter kind, FilterVm& vm) {
  // R4 holds the block length for every filter; an unknown kind leaves memory as it is.
  const uint32_t n = vm.r[4];
  switch (kind) {
    case StandardFilter::X86Call: x86Restore(vm, n, false); break;
    case StandardFilter::X86CallJump: x86Restore(vm, n, true); break;
    case StandardFilter::Ia64Branch: ia64Restore(vm, n); break;
    case StandardFilter::RgbPredict: rgbRestore(vm, n); break;
    case StandardFilter::AudioPredict: audioRestore(vm, n); break;
    case StandardFilter::Delta: deltaRestore(vm, n); break;
    case StandardFilter::CaseRestore: caseRestore(vm, n); break;
    default: break;
  }
}

}  // namespace zel
