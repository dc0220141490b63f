/*
 * Picks blocks of one file piece for the decoder's standard filters and encodes them in place.
 * planFilters gathers stretches by mode: the whole piece for the x86 modes, fixed blocks for
 * delta, and in auto mode the code ranges (known sections, else the PE headers, else an E8-density
 * scan) plus delta-worthy tables in the gaps between them. Each stretch is cut into blocks within
 * the planner limits and encoded with x86Encode or deltaEncode. RoundTripCheck then undoes each
 * block in a filter VM; a block that does not come back is restored and dropped. The plan is
 * returned sorted by start.
 */
#include "vekpack/filters/filter_planner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "unpack/filter_vm.h"
#include "vekpack/filters/custom_filter.h"

namespace vekpack {

namespace {

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void putLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// What the decoder turns a stored address into (see the x86 filter).
uint32_t x86Decode(uint32_t stored, uint32_t pos) {
  // Values in [0, 16 MiB) lose the position, negative values whose sum with pos is non-negative
  // gain 16 MiB, and all others pass through unchanged.
  int32_t a = int32_t(stored);
  if (a < 0) return int32_t(stored + pos) >= 0 ? stored + 0x1000000u : stored;
  return a < 0x1000000 ? stored - pos : stored;
}

struct Range {
  size_t begin, end;
};

// Raw ranges of the executable sections of a PE file (x86 or x64 code only). With
// wholeFile, ranges are not clipped to the bytes at hand (only the headers are needed).
std::vector<Range> peCodeRanges(const uint8_t* data, size_t size, bool wholeFile) {
  std::vector<Range> ranges;
  // Offset 0x3C holds the PE header's position, so anything shorter than 0x40 bytes cannot hold
  // it.
  if (size < 0x40 || data[0] != 'M' || data[1] != 'Z') return ranges;
  size_t pe = le32(data + 0x3C);
  // The PE signature and the 20-byte COFF header need 24 bytes.
  if (pe > size || size - pe < 24 || std::memcmp(data + pe, "PE\0\0", 4) != 0) return ranges;
  uint32_t machine = data[pe + 4] | (data[pe + 5] << 8);
  // 0x14C is i386 and 0x8664 is x64; any other machine yields no ranges.
  if (machine != 0x14C && machine != 0x8664) return ranges;
  uint32_t sections = data[pe + 6] | (data[pe + 7] << 8);
  size_t optionalSize = data[pe + 20] | (data[pe + 21] << 8);
  // The section table follows the optional header, whose size is given in the COFF header.
  size_t table = pe + 24 + optionalSize;
  for (uint32_t i = 0; i < sections; i++) {
    size_t s = table + size_t(i) * 40;
    // Each entry is 40 bytes; a truncated table ends the scan.
    if (s > size || size - s < 40) break;
    uint32_t rawSize = le32(data + s + 16), rawPos = le32(data + s + 20), flags = le32(data + s + 36);
    if (!(flags & 0x20000020u) || (!wholeFile && rawPos >= size)) continue;  // code, or executable
    // Without wholeFile, sections starting past the bytes at hand are skipped and ends are clipped
    // to size, so the ranges index the buffer.
    size_t end = rawPos + size_t(rawSize);
    if (!wholeFile && end > size) end = size;
    if (end > rawPos) ranges.push_back({rawPos, end});
  }
  return ranges;
}

// Stretches of x86 code in other data: 64 KiB pieces where calls (E8) whose 32-bit
// displacement is small are frequent and most E8 bytes look like such calls.
std::vector<Range> x86CodeRanges(const uint8_t* data, size_t size) {
  constexpr size_t kPiece = 0x10000;
  std::vector<Range> ranges;
  for (size_t begin = 0; begin < size; begin += kPiece) {
    size_t end = begin + kPiece < size ? begin + kPiece : size;
    size_t calls = 0, plausible = 0;
    for (size_t i = begin; i + 5 <= end; i++) {
      if (data[i] != 0xE8) continue;
      calls++;
      // A top displacement byte of 0x00 or 0xFF means a target within ±16 MiB; the displacement of
      // such a call is skipped so its bytes are not counted as another E8.
      uint8_t top = data[i + 4];
      if (top == 0x00 || top == 0xFF) {
        plausible++;
        i += 4;
      }
    }
    size_t length = end - begin;
    // At least one plausible call per 2 KiB and at least 60% of E8 bytes plausible: a full 64 KiB
    // piece needs 32 plausible calls, and if it has 60 E8 bytes, 36 of them must be plausible.
    if (plausible * 2048 >= length && plausible * 10 >= calls * 6) {
      // Adjacent qualifying pieces merge into one range.
      if (!ranges.empty() && ranges.back().end == begin)
        ranges.back().end = end;
      else
        ranges.push_back({begin, end});
    }
  }
  return ranges;
}

// Order-0 cost in bits, the sum of -count·log2(count/n) over byte values; 1024 identical bytes
// cost 0.
double entropyBits(const uint8_t* p, size_t n) {
  uint32_t counts[256] = {};
  for (size_t i = 0; i < n; i++) counts[p[i]]++;
  double bits = 0;
  for (uint32_t c : counts)
    if (c) bits -= double(c) * std::log2(double(c) / double(n));
  return bits;
}

// The table width whose delta bytes are clearly cheaper than the raw ones, or 0.
uint32_t bestDeltaChannels(const uint8_t* data, size_t n) {
  static const uint32_t kWidths[] = {1, 2, 3, 4, 6, 8, 12, 16};
  if (n < 1024) return 0;
  const double raw = entropyBits(data, n);
  std::vector<uint8_t> tmp(n);
  uint32_t best = 0;
  double bestBits = raw * 0.75;  // a margin: LZ also finds repeats that order 0 misses
  for (uint32_t w : kWidths) {
    // Each width starts from a fresh copy because deltaEncode works in place.
    tmp.assign(data, data + n);
    deltaEncode(tmp.data(), uint32_t(n), w);
    double bits = entropyBits(tmp.data(), n);
    // Only a strictly lower cost wins, so a tie keeps the narrower width tried first; for example,
    // with a raw cost of 8000 bits a width must come in under 6000.
    if (bits < bestBits) {
      bestBits = bits;
      best = w;
    }
  }
  return best;
}

// Checks a transformed block by undoing it with the module's own filter code.
class RoundTripCheck {
 public:
  // Loads the transformed bytes at VM address 0, sets the registers and global fields, runs the
  // kind's standard filter, and then reads back where its output is and how long it is; returns
  // true only if the length is unchanged, the output fits in VM memory and its bytes equal
  // original.
  bool restores(const uint8_t* transformed, const uint8_t* original, const PlannedFilter& f, uint32_t fileOffset) {
    // The VM is created on first use and reused for every block of one planFilters call.
    if (!vm_) vm_ = std::make_unique<zel::FilterVm>();
    zel::FilterVm& vm = *vm_;
    vm.loadMemory(0, transformed, f.length);
    for (uint32_t& r : vm.r) r = 0;
    vm.r[0] = f.channels;
    vm.r[4] = f.length;
    vm.r[6] = fileOffset;
    vm.writeWord(zel::kVmGlobalAddress + zel::kGlobalBlockLength, f.length);
    vm.writeWord(zel::kVmGlobalAddress + zel::kGlobalOutputAddress, 0);
    zel::runStandardFilter(f.kind, vm);
    uint32_t at = vm.readWord(zel::kVmGlobalAddress + zel::kGlobalOutputAddress);
    uint32_t size = vm.readWord(zel::kVmGlobalAddress + zel::kGlobalBlockLength);
    return size == f.length && at + size <= zel::kVmMemorySize && std::memcmp(vm.memory() + at, original, size) == 0;
  }

 private:
  std::unique_ptr<zel::FilterVm> vm_;
};

}  // namespace

void x86Encode(uint8_t* block, uint32_t length, uint32_t fileOffset, bool jumps) {
  // A call needs its opcode and four displacement bytes, so blocks under 5 bytes stay unchanged.
  if (length < 5) return;
  for (uint32_t i = 0; i < length - 4;) {
    uint8_t op = block[i++];
    if (op != 0xE8 && !(jumps && op == 0xE9)) continue;
    // pos is the file position of the displacement, one byte past the opcode.
    const uint32_t pos = i + fileOffset;
    const uint32_t rel = le32(block + i);
    // The decoder maps small positive values back by subtracting the position, and small
    // negative ones by adding 16 MiB; pick whichever stored value maps back to rel.
    const uint32_t candidates[3] = {rel + pos, rel - 0x1000000u, rel};
    // If no candidate maps back, the displacement is left as it was.
    for (uint32_t c : candidates)
      if (x86Decode(c, pos) == rel) {
        putLe32(block + i, c);
        break;
      }
    i += 4;
  }
}

void deltaEncode(uint8_t* block, uint32_t length, uint32_t channels) {
  // Zero channels leaves the block unchanged.
  if (channels == 0) return;
  std::vector<uint8_t> out(length);
  uint32_t k = 0;
  // The output groups bytes by channel, each stored as previous minus current with previous
  // starting at 0; with 2 channels, 10 20 13 25 becomes 246 253 236 251.
  for (uint32_t c = 0; c < channels && c < length; c++) {
    uint8_t prev = 0;
    for (uint64_t d = c; d < length; d += channels) {
      out[k++] = uint8_t(prev - block[d]);
      prev = block[d];
    }
  }
  std::memcpy(block, out.data(), length);
}

bool parseFilterMode(const std::string& text, FilterSettings& settings) {
  // The settings are reset first, so a false return leaves the defaults.
  settings = FilterSettings();
  if (text == "auto") return true;
  if (text == "off" || text == "none") {
    settings.mode = FilterMode::Off;
    return true;
  }
  if (text == "x86") {
    settings.mode = FilterMode::X86;
    return true;
  }
  if (text == "x86jump") {
    settings.mode = FilterMode::X86Jump;
    return true;
  }
  if (text == "delta") {
    settings.mode = FilterMode::Delta;
    return true;
  }
  // delta:N takes one or two digits; delta:05 means 5, while delta:0 and delta:33 fail.
  if (text.compare(0, 6, "delta:") == 0 && text.size() > 6 && text.size() <= 8) {
    uint32_t n = 0;
    for (size_t i = 6; i < text.size(); i++) {
      if (text[i] < '0' || text[i] > '9') return false;
      n = n * 10 + uint32_t(text[i] - '0');
    }
    if (n < 1 || n > 32) return false;
    settings.mode = FilterMode::Delta;
    settings.deltaChannels = n;
    return true;
  }
  return false;
}

std::vector<FileRange> peCodeSections(const uint8_t* data, size_t size) {
  std::vector<FileRange> out;
  // wholeFile keeps sections lying past the given bytes, so the headers in a first piece describe
  // the whole file.
  for (const Range& r : peCodeRanges(data, size, true)) out.push_back({r.begin, r.end});
  return out;
}

std::vector<PlannedFilter> planFilters(uint8_t* data, size_t size, uint64_t fileOffset,
                                       const FilterSettings& settings, const std::vector<FileRange>* knownCode) {
  std::vector<PlannedFilter> plan;
  // Off or an empty piece plans nothing and leaves data unchanged.
  if (settings.mode == FilterMode::Off || size == 0) return plan;
  if (settings.custom) return planCustomFilter(data, size, fileOffset, *settings.custom);
  // Positions the x86 filter sees are 32-bit; keep well away from the wrap.
  const uint64_t kX86PositionLimit = 0x7F000000u;

  struct Stretch {
    Range range;
    zel::StandardFilter kind;
    uint32_t channels;
  };
  std::vector<Stretch> stretches;
  switch (settings.mode) {
    case FilterMode::X86:
    case FilterMode::X86Jump:
      stretches.push_back({{0, size},
                           settings.mode == FilterMode::X86 ? zel::StandardFilter::X86Call
                                                            : zel::StandardFilter::X86CallJump,
                           0});
      break;
    case FilterMode::Delta:
      for (size_t b = 0; b < size; b += kDeltaBlockSize) {
        size_t e = b + kDeltaBlockSize < size ? b + kDeltaBlockSize : size;
        // A given channel count applies to every block; otherwise each block picks its own width
        // and may get none.
        uint32_t channels = settings.deltaChannels ? settings.deltaChannels : bestDeltaChannels(data + b, e - b);
        if (channels) stretches.push_back({{b, e}, zel::StandardFilter::Delta, channels});
      }
      break;
    default: {
      std::vector<Range> code;
      if (knownCode && !knownCode->empty()) {
        for (const FileRange& r : *knownCode) {  // the part of each section inside this piece
          // Each known section is clipped to this piece and shifted to piece-relative positions;
          // sections outside the piece drop out.
          uint64_t b = std::max(r.begin, fileOffset), e = std::min(r.end, fileOffset + size);
          if (b < e) code.push_back({size_t(b - fileOffset), size_t(e - fileOffset)});
        }
      } else {
        code = peCodeRanges(data, size, false);
        if (code.empty()) code = x86CodeRanges(data, size);
      }
      for (const Range& r : code) stretches.push_back({r, zel::StandardFilter::X86Call, 0});
      // Tables: look at the pieces between the code stretches.
      size_t at = 0;
      // i runs one past the last code range so that the gap after it, up to size, is also
      // searched.
      for (size_t i = 0; i <= code.size(); i++) {
        size_t end = i < code.size() ? code[i].begin : size;
        // Only stretches of at least 1 KiB are judged, which is bestDeltaChannels' minimum.
        for (size_t b = at; b + 1024 <= end; b += kDeltaBlockSize) {
          size_t e = b + kDeltaBlockSize < end ? b + kDeltaBlockSize : end;
          if (uint32_t channels = bestDeltaChannels(data + b, e - b))
            stretches.push_back({{b, e}, zel::StandardFilter::Delta, channels});
        }
        if (i < code.size()) at = code[i].end;
      }
      break;
    }
  }

  RoundTripCheck check;
  std::vector<uint8_t> original;
  for (const Stretch& s : stretches) {
    // A 0x80000-byte code range, for example, gives x86 blocks of 0x3B000, 0x3B000 and 0xA000
    // bytes.
    const uint32_t blockSize = s.kind == zel::StandardFilter::Delta ? kDeltaBlockSize : kX86BlockSize;
    for (size_t b = s.range.begin; b < s.range.end; b += blockSize) {
      const size_t e = b + blockSize < s.range.end ? b + blockSize : s.range.end;
      if (e - b < 16) continue;
      PlannedFilter f;
      f.start = b;
      f.length = uint32_t(e - b);
      f.kind = s.kind;
      f.channels = s.channels;
      const uint64_t pos = fileOffset + b;
      // Only x86 blocks are held to the position limit.
      if (s.kind != zel::StandardFilter::Delta && pos + f.length > kX86PositionLimit) continue;
      original.assign(data + b, data + e);
      if (s.kind == zel::StandardFilter::Delta)
        deltaEncode(data + b, f.length, f.channels);
      else
        x86Encode(data + b, f.length, uint32_t(pos), s.kind == zel::StandardFilter::X86CallJump);
      // A failed round trip puts the raw bytes back, and the block is not planned.
      if (!check.restores(data + b, original.data(), f, uint32_t(pos))) {
        std::memcpy(data + b, original.data(), f.length);
        continue;
      }
      plan.push_back(f);
    }
  }
  // In file order, as the encoder meets them.
  std::sort(plan.begin(), plan.end(),
            [](const PlannedFilter& a, const PlannedFilter& b) { return a.start < b.start; });
  return plan;
}

}  // namespace vekpack
