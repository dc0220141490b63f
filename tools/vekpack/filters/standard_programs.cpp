// Both constraints are affine in the message bits for a fixed length: the CRC because
// CRC-32 is linear apart from its constant start and end, the checksum because
// "byte 0 = XOR of the others" means the XOR of all bytes is 0. So each free bit's effect
// on (CRC, XOR) is measured once, and Gaussian elimination finds the bits to flip.
#include "vekpack/filters/standard_programs.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

#include "platform/crc32.h"

namespace vekpack {

namespace {

// 32 CRC bits in the low half, 8 checksum bits above them.
uint64_t signature(const std::vector<uint8_t>& m) {
  uint8_t all = 0;
  for (uint8_t b : m) all ^= b;
  return uint64_t(~Crc32(0xFFFFFFFFu, m.data(), m.size())) | (uint64_t(all) << 32);
}

const char* filterName(zel::StandardFilter kind) {
  switch (kind) {
    case zel::StandardFilter::X86Call: return "x86 call";
    case zel::StandardFilter::X86CallJump: return "x86 call and jump";
    case zel::StandardFilter::Ia64Branch: return "IA-64 branch";
    case zel::StandardFilter::RgbPredict: return "RGB prediction";
    case zel::StandardFilter::AudioPredict: return "audio prediction";
    case zel::StandardFilter::Delta: return "delta";
    case zel::StandardFilter::CaseRestore: return "case restore";
    default: return "none";
  }
}

std::vector<uint8_t> solveProgram(const zel::StandardFilterSignature& sig) {
  constexpr size_t kFreeBytes = 6;  // byte 0 and the last five: 48 unknowns, 40 equations
  std::vector<uint8_t> m(sig.length, 0);
  char text[96];
  std::snprintf(text, sizeof text, "Zelmor SFX %s filter, kind %d. ", filterName(sig.kind), int(sig.kind));
  for (size_t i = 1; i + kFreeBytes - 1 < m.size(); i++) m[i] = uint8_t(text[(i - 1) % std::strlen(text)]);

  std::vector<size_t> freeBits;
  for (size_t bit = 0; bit < 8; bit++) freeBits.push_back(bit);
  for (size_t i = m.size() - (kFreeBytes - 1); i < m.size(); i++)
    for (size_t bit = 0; bit < 8; bit++) freeBits.push_back(i * 8 + bit);

  const uint64_t base = signature(m);
  const uint64_t want = uint64_t(sig.crc);  // and a checksum (upper byte) of zero
  // Rows: effect of each free bit, with the bit's own mask alongside for back-substitution.
  struct Row {
    uint64_t effect;
    uint64_t flips;  // which free bits (by their number in freeBits) make up this row
  };
  std::vector<Row> rows;
  for (size_t i = 0; i < freeBits.size(); i++) {
    std::vector<uint8_t> flipped = m;
    flipped[freeBits[i] / 8] ^= uint8_t(1u << (freeBits[i] % 8));
    rows.push_back({signature(flipped) ^ base, uint64_t(1) << i});
  }
  uint64_t target = base ^ want;
  // Eliminate column by column; combine rows so each pivot column appears once.
  std::vector<Row> pivots;
  for (int col = 0; col < 40; col++) {
    const uint64_t mask = uint64_t(1) << col;
    size_t p = rows.size();
    for (size_t i = 0; i < rows.size(); i++)
      if (rows[i].effect & mask) {
        p = i;
        break;
      }
    if (p == rows.size()) continue;
    Row pivot = rows[p];
    rows.erase(rows.begin() + long(p));
    for (std::vector<Row>* list : {&rows, &pivots})
      for (Row& r : *list)
        if (r.effect & mask) {
          r.effect ^= pivot.effect;
          r.flips ^= pivot.flips;
        }
    pivots.push_back(pivot);
  }
  for (const Row& r : pivots) {
    int col = __builtin_ctzll(r.effect);
    if (!(target >> col & 1)) continue;
    target ^= r.effect;
    for (size_t i = 0; i < freeBits.size(); i++)
      if (r.flips >> i & 1) m[freeBits[i] / 8] ^= uint8_t(1u << (freeBits[i] % 8));
  }
  if (target != 0 || signature(m) != want) throw std::logic_error("standard filter program has no solution");
  return m;
}

}  // namespace

const std::vector<uint8_t>& standardProgram(zel::StandardFilter kind) {
  static std::map<int, std::vector<uint8_t>> cache;
  auto it = cache.find(int(kind));
  if (it != cache.end()) return it->second;
  for (const zel::StandardFilterSignature& sig : zel::kStandardFilterSignatures)
    if (sig.kind == kind) return cache[int(kind)] = solveProgram(sig);
  throw std::logic_error("not a standard filter kind");
}

}  // namespace vekpack
