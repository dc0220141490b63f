// Block coding of LZ tokens (see block_coder.h).
#include "vekpack/lz/block_coder.h"

#include <cmath>
#include <cstring>

#include "vekpack/lz/huffman_code.h"

namespace vekpack::lz {

using namespace ::lz;

namespace {

// Start of each table within the combined arrays of code lengths and codes, in header order: main,
// distance, low distance bits, repeat lengths.
constexpr uint32_t kDistanceOffset = kMainSymbols;
constexpr uint32_t kLowOffset = kDistanceOffset + kDistanceSymbols;
constexpr uint32_t kLengthOffset = kLowOffset + kLowDistanceSymbols;

struct SlotTables {
  uint8_t lengthSlot[256];        // value (0..255) -> length slot
  uint8_t shortSlot[256];         // distance - 1 (0..255) -> short-distance code
  uint8_t distanceSlot[1 << 17];  // distance - 1 below 2^17 -> distance slot
};

// Built once on first use and kept for the program's life. Slot k covers base[k] through base[k] +
// 2^bits[k] - 1, and each loop writes k into every value of that range.
const SlotTables& Slots() {
  static const SlotTables* tables = [] {
    auto* t = new SlotTables;
    for (uint32_t k = 0; k < 28; k++)
      for (uint32_t v = kLengthBase[k]; v < kLengthBase[k] + (1u << kLengthBits[k]); v++)
        t->lengthSlot[v] = uint8_t(k);
    for (uint32_t i = 0; i < 8; i++)
      for (uint32_t v = kShortDistanceBase[i]; v < kShortDistanceBase[i] + (1u << kShortDistanceBits[i]); v++)
        t->shortSlot[v] = uint8_t(i);
    for (uint32_t d = 0; d < 34; d++)
      for (uint32_t v = kDistanceSlots.base[d]; v < kDistanceSlots.base[d] + (1u << kDistanceSlots.bits[d]); v++)
        t->distanceSlot[v] = uint8_t(d);
    return t;
  }();
  return *tables;
}

// Distances below 2^17 come from the table. Above that, slots have equal widths: 34 to 47 cover
// 2^17 up to 2^20 at 2^16 values each, and 48 onward cover 2^18 values each. For v = 200000,
// (200000 - 131072) >> 16 = 1, giving slot 35.
inline uint32_t DistanceSlot(uint32_t v) {
  if (v < (1u << 17)) return Slots().distanceSlot[v];
  if (v < (1u << 20)) return 34 + ((v - (1u << 17)) >> 16);
  return 48 + ((v - (1u << 20)) >> 18);
}

// Counts how many of the two distance thresholds a match reaches (0, 1 or 2); codeTokens takes
// that many off a match's length before coding it.
inline uint32_t Bonus(uint32_t distance) {
  return (distance >= kBonusDistance1) + (distance >= kBonusDistance2);
}

// Sinks for codeTokens: one counts symbols, one writes them.
struct CountSink {
  uint32_t* freq;  // 404 counters in header order
  // Only Huffman symbols are counted; raw extra bits and record bytes never go through a table.
  void symbol(uint32_t index) { freq[index]++; }
  void bits(uint32_t, uint32_t) {}
  void record(uint32_t) {}
};

// Each symbol is written with its canonical code. record_ walks the records buffer, so each filter
// token emits the next bytes in order.
struct WriteSink {
  BitWriter& w;
  const uint8_t* lengths;
  const uint16_t* codes;
  void symbol(uint32_t index) { w.put(codes[index], lengths[index]); }
  const uint8_t* record_;  // next filter record's bytes
  void bits(uint32_t value, uint32_t n) { w.put(value, n); }
  void record(uint32_t size) {
    for (uint32_t i = 0; i < size; i++) w.put(record_[i], 8);
    record_ += size;
  }
};

// Entropy estimate in bits of coding `seg` with the model of `model`.
double CrossBits(const uint32_t* seg, const uint32_t* model, uint32_t n) {
  // Each model count gets 0.5 added so a symbol the model never saw still has a finite cost. For
  // model {3, 1} the total is 5, and segment {2, 0} costs 2 * log2(5 / 3.5), about 1.03 bits.
  double modelTotal = 0, bits = 0;
  for (uint32_t i = 0; i < n; i++) modelTotal += model[i] + 0.5;
  for (uint32_t i = 0; i < n; i++)
    if (seg[i] != 0) bits += seg[i] * std::log2(modelTotal / (model[i] + 0.5));
  return bits;
}

}  // namespace

uint32_t LengthSlotOf(uint32_t v) { return Slots().lengthSlot[v]; }
uint32_t DistanceSlotOf(uint32_t v) { return DistanceSlot(v); }
uint32_t ShortSlotOf(uint32_t v) { return Slots().shortSlot[v]; }

// Calling Slots() here builds the lookup tables before any coding starts.
BlockCoder::BlockCoder(size_t maxBlockTokens) : maxTokens(maxBlockTokens) { Slots(); }

// Every call drops buffered tokens, record bytes, output bytes and pending bits. Only a non-solid
// file also clears the decoder's view: the tables in force, the lengths used as the delta base,
// and the low-bit repeat state.
void BlockCoder::beginFile(bool solid) {
  tokens.clear();
  records.clear();
  bytes.clear();
  writer.reset();
  if (!solid) {
    tablesValid = false;
    std::memset(lengths, 0, sizeof lengths);
    lowBitsLast = 0;
    lowBitsRepeats = 0;
  }
}

template <class Sink>
void BlockCoder::codeTokens(const Token* t, size_t n, Sink& sink) {
  const SlotTables& slots = Slots();
  for (size_t i = 0; i < n; i++) {
    const Token& k = t[i];
    switch (k.kind) {
      case TokenKind::Literal:
        sink.symbol(k.value);
        break;
      case TokenKind::Match: {
        // The coded length value is length - 3 - Bonus. A length-5 match at a distance with one
        // bonus has v = 1, which is sent as its length slot plus extra bits.
        uint32_t v = k.length - Bonus(k.distance) - 3;
        uint32_t ls = slots.lengthSlot[v];
        sink.symbol(kCodeMatchFirst + ls);
        sink.bits(v - kLengthBase[ls], kLengthBits[ls]);
        uint32_t dv = k.distance - 1;
        uint32_t d = DistanceSlot(dv);
        uint32_t b = kDistanceSlots.bits[d];
        uint32_t rest = dv - kDistanceSlots.base[d];
        sink.symbol(kDistanceOffset + d);
        if (b == 0) break;
        // Slots up to 9 send all their extra bits raw. Higher slots send the high bits raw and
        // route the low four bits through the low table.
        if (d <= 9) {
          sink.bits(rest, b);
          break;
        }
        if (b > 4) sink.bits(rest >> 4, b - 4);
        // After a repeat symbol, the low bits of the next 15 such matches are not written at all.
        if (lowBitsRepeats > 0) {
          lowBitsRepeats--;
        } else if (k.lowRepeat && (rest & 15) == lowBitsLast) {
          sink.symbol(kLowOffset + kLowRepeatSymbol);
          lowBitsRepeats = 15;
        } else {
          sink.symbol(kLowOffset + (rest & 15));
          lowBitsLast = rest & 15;
        }
        break;
      }
      case TokenKind::Recent: {
        // The index of the recent distance goes out as a main symbol; the length, minus 2, goes
        // through the separate repeat-length table.
        sink.symbol(kCodeRecentFirst + k.value);
        uint32_t v = k.length - 2;
        uint32_t ls = slots.lengthSlot[v];
        sink.symbol(kLengthOffset + ls);
        sink.bits(v - kLengthBase[ls], kLengthBits[ls]);
        break;
      }
      case TokenKind::Short: {
        uint32_t v = k.distance - 1;
        uint32_t s = slots.shortSlot[v];
        sink.symbol(kCodeShortFirst + s);
        sink.bits(v - kShortDistanceBase[s], kShortDistanceBits[s]);
        break;
      }
      case TokenKind::RepeatLast:
        sink.symbol(kCodeRepeatLast);
        break;
      case TokenKind::Filter:
        sink.symbol(kCodeFilter);
        // For a filter token, the distance field holds the record's byte count.
        sink.record(k.distance);
        break;
    }
  }
}

// Counting starts from a cleared low-bit state, as after a fresh table set. The real state is
// restored afterward, so counting never changes what writing will do.
void BlockCoder::count(const Token* t, size_t n, Frequencies& f) {
  std::memset(&f, 0, sizeof f);
  uint32_t saveLast = lowBitsLast;
  int32_t saveRepeats = lowBitsRepeats;
  lowBitsLast = 0;
  lowBitsRepeats = 0;
  CountSink sink{f.all};
  codeTokens(t, n, sink);
  lowBitsLast = saveLast;
  lowBitsRepeats = saveRepeats;
}

void BlockCoder::segmentDone(std::vector<uint8_t>& out) {
  size_t n = tokens.size();
  // At the block limit, everything buffered is written as one block.
  if (n >= maxTokens) {
    writeBlock(n, out);
    return;
  }
  // The comparison needs at least one earlier segment as a baseline.
  if (n < 2 * kSegmentTokens) return;
  // Does the newest segment code much better with tables of its own?
  Frequencies block, seg;
  count(tokens.data(), n - kSegmentTokens, block);
  count(tokens.data() + n - kSegmentTokens, kSegmentTokens, seg);
  double withBlock = CrossBits(seg.main(), block.main(), kMainSymbols) +
                     CrossBits(seg.distance(), block.distance(), kDistanceSymbols);
  double own = CrossBits(seg.main(), seg.main(), kMainSymbols) +
               CrossBits(seg.distance(), seg.distance(), kDistanceSymbols);
  // If the newest segment's main and distance symbols cost over 2000 bits more under the earlier
  // tokens' statistics than under their own, the earlier tokens become a block. The newest segment
  // stays buffered to start the next block.
  if (withBlock - own > 2000) writeBlock(n - kSegmentTokens, out);
}

void BlockCoder::writeHeader(BitWriter& w, const uint8_t* newLengths, bool delta) {
  // Run-length form of the 404 lengths: (symbol, extra value, extra bits).
  struct Item {
    uint8_t symbol, extraBits;
    uint8_t extra;
  };
  Item items[kTableLengths];
  size_t itemCount = 0;
  // Zero runs use 18 (3 to 10 entries, 3 extra bits) or 19 (11 to 138, 7 bits). Runs repeating the
  // previous nonzero length use 16 or 17 in the same way. Shorter runs fall through to single
  // entries.
  for (uint32_t i = 0; i < kTableLengths;) {
    uint32_t len = newLengths[i];
    uint32_t run = 1;
    if (len == 0) {
      while (i + run < kTableLengths && newLengths[i + run] == 0 && run < 138) run++;
      if (run >= 3) {
        items[itemCount++] = run <= 10 ? Item{18, 3, uint8_t(run - 3)} : Item{19, 7, uint8_t(run - 11)};
        i += run;
        continue;
      }
    } else if (i > 0 && newLengths[i - 1] == len) {
      run = 0;
      while (i + run < kTableLengths && newLengths[i + run] == len && run < 138) run++;
      // In delta form, a run shorter than 6 whose length equals the old one is sent entry by entry
      // instead, each as delta symbol 0.
      if (run >= 3 && !(delta && len == lengths[i] && run < 6)) {
        items[itemCount++] = run <= 10 ? Item{16, 3, uint8_t(run - 3)} : Item{17, 7, uint8_t(run - 11)};
        i += run;
        continue;
      }
    }
    uint32_t base = delta ? lengths[i] : 0;
    // A single entry is its difference from the old length modulo 16: old 7 and new 5 give (5 - 7)
    // & 15 = 14. The absolute form uses base 0.
    items[itemCount++] = Item{uint8_t((len - base) & 15), 0, 0};
    i++;
  }

  uint32_t freq[kBitLengthSymbols] = {};
  for (size_t i = 0; i < itemCount; i++) freq[items[i].symbol]++;
  uint8_t bitLengths[kBitLengthSymbols];
  uint16_t bitCodes[kBitLengthSymbols];
  BuildCodeLengths(freq, kBitLengthSymbols, kMaxCodeLength, bitLengths);
  BuildCanonicalCodes(bitLengths, kBitLengthSymbols, bitCodes);

  w.put(delta ? 1 : 0, 2);  // LZ block; bit 14: deltas to the previous set
  // The bit-length table is sent as 4-bit values. A run of 3 to 17 zeros becomes 15 followed by
  // run - 2, so 5 zeros give 15, 3. A real length of 15 is followed by a 0 nibble to tell it
  // apart.
  for (uint32_t i = 0; i < kBitLengthSymbols;) {
    if (bitLengths[i] == 0) {
      uint32_t run = 1;
      while (i + run < kBitLengthSymbols && bitLengths[i + run] == 0 && run < 17) run++;
      if (run >= 3) {
        w.put(15, 4);
        w.put(run - 2, 4);
        i += run;
        continue;
      }
    }
    w.put(bitLengths[i], 4);
    if (bitLengths[i] == 15) w.put(0, 4);
    i++;
  }
  // Items follow, each as its code and then its extra bits; single entries have none, which put
  // skips.
  for (size_t i = 0; i < itemCount; i++) {
    w.put(bitCodes[items[i].symbol], bitLengths[items[i].symbol]);
    w.put(items[i].extra, items[i].extraBits);
  }
}

void BlockCoder::writeBlock(size_t n, std::vector<uint8_t>& out) {
  Frequencies f;
  count(tokens.data(), n, f);
  f.all[kCodeBlockEnd]++;  // every table set can end its block
  const uint32_t* freq = f.all;
  bool usesLowRepeat = false;
  // Keeping the tables is weighed only when no token in the stretch may use the low-bit repeat.
  // Otherwise a fresh set is sent, which also resets that state.
  for (size_t i = 0; i < n; i++) usesLowRepeat |= tokens[i].lowRepeat;

  uint8_t newLengths[kTableLengths];
  BuildCodeLengths(f.main(), kMainSymbols, kMaxCodeLength, newLengths);
  BuildCodeLengths(f.distance(), kDistanceSymbols, kMaxCodeLength, newLengths + kDistanceOffset);
  BuildCodeLengths(f.low(), kLowDistanceSymbols, kMaxCodeLength, newLengths + kLowOffset);
  BuildCodeLengths(f.length(), kRepeatLengthSymbols, kMaxCodeLength, newLengths + kLengthOffset);

  // Header size in both forms, measured by writing them aside.
  std::vector<uint8_t> scratch;
  uint64_t headerBits[2];
  // Both header forms are written to a scratch buffer only to measure them. The delta form is
  // chosen only when it is strictly shorter.
  for (int delta = 0; delta < 2; delta++) {
    scratch.clear();
    BitWriter w(scratch);
    writeHeader(w, newLengths, delta != 0);
    headerBits[delta] = w.bitCount();
  }
  // The decoder keeps the last lengths it read (also across PPM blocks and after a file
  // that ended with "new tables"), so deltas are always against `lengths`.
  bool delta = headerBits[1] < headerBits[0];

  bool keep = false;
  if (tablesValid && !usesLowRepeat) {
    // The old tables are kept when coding with them costs no more than the new header plus 8 bits
    // plus coding with the new lengths. A used symbol with no old code rules them out. With one
    // symbol used 100 times, old length 5 and new length 4, the old cost is 500 and the new cost
    // is header + 8 + 400, so the tables are kept when the header takes 92 bits or more.
    uint64_t oldCost = 0, newCost = headerBits[delta] + 8;
    for (uint32_t i = 0; i < kTableLengths; i++) {
      if (freq[i] == 0) continue;
      if (lengths[i] == 0) {
        oldCost = UINT64_MAX;
        break;
      }
      oldCost += uint64_t(freq[i]) * lengths[i];
      newCost += uint64_t(freq[i]) * newLengths[i];
    }
    keep = oldCost <= newCost;
  }

  if (keep) counts.keptTables++;
  if (!keep) {
    (delta ? counts.deltaHeaders : counts.absoluteHeaders)++;
    // Close the open block (or the previous file's tables) and announce new ones.
    if (tablesValid) endBlock(1, 1);
    writer.align();
    writeHeader(writer, newLengths, delta);
    // The new lengths become the decoder's view and the base of the next delta header. Codes are
    // rebuilt table by table, and the low-bit state starts over.
    std::memcpy(lengths, newLengths, sizeof lengths);
    BuildCanonicalCodes(lengths, kMainSymbols, codes);
    BuildCanonicalCodes(lengths + kDistanceOffset, kDistanceSymbols, codes + kDistanceOffset);
    BuildCanonicalCodes(lengths + kLowOffset, kLowDistanceSymbols, codes + kLowOffset);
    BuildCanonicalCodes(lengths + kLengthOffset, kRepeatLengthSymbols, codes + kLengthOffset);
    tablesValid = true;
    lowBitsLast = 0;
    lowBitsRepeats = 0;
  }
  WriteSink sink{writer, lengths, codes, records.data()};
  codeTokens(tokens.data(), n, sink);
  // Coded tokens and the record bytes the sink consumed are dropped; later tokens stay buffered
  // for the next block.
  tokens.erase(tokens.begin(), tokens.begin() + n);
  records.erase(records.begin(), records.begin() + (sink.record_ - records.data()));
  // Only whole bytes move to out; a partial byte stays in the writer.
  drain(out);
}

void BlockCoder::endFile(std::vector<uint8_t>& out) {
  // A file with no tokens and no tables still gets a block, carrying only the end code, so the
  // decoder always reads a table set.
  if (!tokens.empty() || !tablesValid) writeBlock(tokens.size(), out);
  // End of the file's data; the next file of a solid stream keeps these tables.
  endBlock(0, 2);
  writer.align();
  drain(out);
}

// Clearing tablesValid makes the next writeBlock send a header instead of keeping the tables,
// while lengths stays as the delta base.
void BlockCoder::handOver(std::vector<uint8_t>& out) {
  if (!tokens.empty()) writeBlock(tokens.size(), out);
  if (tablesValid) endBlock(1, 1);  // a new block header follows
  writer.align();
  tablesValid = false;
  drain(out);
}

// Writes the end code with the codes in force, then the low `bits` bits of `how`.
void BlockCoder::endBlock(uint32_t how, uint32_t bits) {
  writer.put(codes[kCodeBlockEnd], lengths[kCodeBlockEnd]);
  writer.put(how, bits);
}

void BlockCoder::drain(std::vector<uint8_t>& out) {
  out.insert(out.end(), bytes.begin(), bytes.end());
  bytes.clear();
}

}  // namespace vekpack::lz
