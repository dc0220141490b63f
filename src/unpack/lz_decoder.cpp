// The LZ decoder's main loop, block ends, matches and output (see lz_decoder.h). The hot
// loop keeps the bit position and the window position in locals and writes them back
// only around the rare calls out (refill, flush, block ends, filter records).
#include "unpack/lz_decoder.h"

#include <cstring>

#include "platform/errors.h"

using namespace lz;

namespace {

// Output is flushed once the undelivered part comes this close to filling the window:
// the longest step (a PPM match of 255 + 32 bytes) must not overwrite undelivered bytes.
constexpr uint32_t kFlushMargin = 288;

// The bit input in registers for the hot loop: up to 63 bits ahead in a 64-bit word,
// topped up with one 8-byte load, so a symbol costs a shift instead of three loads. It
// reads exactly the bits BitReader would (the guard bytes keep the loads inside the
// buffer) and converts back to BitReader's byte and bit position around the rare calls
// out of the loop.
struct LocalBits {
  const uint8_t* buffer;
  int32_t position = 0;  // next byte not yet in `bits`
  uint64_t bits = 0;     // the next `count` bits, most significant first
  uint32_t count = 0;

  // Tops up to at least 56 bits. Bits below `count` that are already there are the
  // same bytes the new load puts there, so OR-ing keeps them.
  void fill() {
    bits |= LoadBigEndian64(buffer + position) >> count;
    uint32_t bytes = (63 - count) >> 3;
    position += int32_t(bytes);
    count += bytes * 8;
  }
  void topUp() {
    if (count < 32) fill();
  }
  uint32_t peekBits() const { return uint32_t(bits >> 48); }
  void skipBits(uint32_t n) {
    bits <<= n;
    count -= n;
  }
  uint32_t takeBits(uint32_t n) {
    uint32_t v = peekBits() >> (16 - n);
    skipBits(n);
    return v;
  }
  void loadFrom(const BitReader& r) {
    position = r.position;
    bits = 0;
    count = 0;
    fill();
    skipBits(r.bitOffset);
  }
  void storeTo(BitReader& r) const {
    int64_t bit = int64_t(position) * 8 - count;
    r.position = int32_t(bit >> 3);
    r.bitOffset = uint32_t(bit & 7);
  }
};

}  // namespace

LzDecoder::LzDecoder() {
  window = static_cast<uint8_t*>(AllocOrFail(kWindowSize));
  std::memset(window, 0, kWindowSize);
  startFile(false);
}

LzDecoder::~LzDecoder() {
  delete ownedIo;
  FreeMemory(window);
}

void LzDecoder::create(LzIo* newIo) {
  io = newIo;
  startFile(false);
}

void LzDecoder::startFile(bool solid) {
  if (!solid) {
    tablesValid = false;
    for (uint32_t& d : recentDistances) d = 0;
    repeatDistance = repeatLength = 0;
    std::memset(previousLengths, 0, sizeof previousLengths);
    decodePos = flushPos = 0;
    ppmEscape = 2;
    resetFilters();
  }
  input.restart();
  writtenSize = 0;
}

void LzDecoder::decode(int version, bool solid) {
  if (version != 29 && version != 36) return;
  startFile(solid);
  if (!refill()) return;
  if ((!solid || !tablesValid) && !readBlockTables()) return;
  decodeLoop();
}

// Copies with the window wrap; a distance shorter than the length repeats the last
// `distance` bytes, as a byte-by-byte copy would.
void LzDecoder::copyMatch(uint32_t length, uint32_t distance) {
  uint32_t dst = decodePos;
  uint32_t src = (dst - distance) & kWindowMask;
  if (dst + length <= kWindowSize && src + length <= kWindowSize) {
    uint8_t* d = window + dst;
    const uint8_t* s = window + src;
    if (src < dst && dst - src < length) {
      if (distance >= 8) {
        uint32_t i = 0;
        for (; i + 8 <= length; i += 8) std::memcpy(d + i, s + i, 8);
        for (; i < length; i++) d[i] = s[i];
      } else {
        for (uint32_t i = 0; i < length; i++) d[i] = s[i];
      }
    } else {
      std::memmove(d, s, length);  // a source ahead of the target reads old bytes first
    }
    decodePos = (dst + length) & kWindowMask;
    return;
  }
  for (uint32_t i = 0; i < length; i++) {
    window[dst] = window[src];
    dst = (dst + 1) & kWindowMask;
    src = (src + 1) & kWindowMask;
  }
  decodePos = dst;
}

void LzDecoder::decodeLoop() {
  uint8_t* const win = window;
  const DistanceSlots& slots = kDistanceSlots;
  LocalBits in{input.buffer};
  in.loadFrom(input);
  auto save = [&] { in.storeTo(input); };
  auto load = [&] { in.loadFrom(input); };

  for (;;) {
    if (in.position > input.refillMark) {
      save();
      if (!refill()) break;
      load();
    }
    if (flushPos != decodePos && ((flushPos - decodePos) & kWindowMask) < kFlushMargin) {
      flush();
      if (writtenSize > expectedSize) return;
    }
    if (blockKind == BlockKind::Ppm) {
      save();
      bool more = decodePpmStep();
      load();
      if (!more) break;
      continue;
    }

    // At least 32 bits before each symbol group: a symbol takes at most 16 bits, its
    // extra bits at most 14 more.
    in.topUp();
    uint32_t s = decodeSymbol(in, mainTable);
    if (s < 256) {
      win[decodePos] = uint8_t(s);
      decodePos = (decodePos + 1) & kWindowMask;
      continue;
    }
    if (s >= kCodeMatchFirst) {
      uint32_t k = s - kCodeMatchFirst;
      uint32_t length = kLengthBase[k] + 3;
      if (kLengthBits[k] != 0) length += in.takeBits(kLengthBits[k]);
      in.topUp();
      uint32_t d = decodeSymbol(in, distanceTable);
      uint32_t distance = slots.base[d] + 1;
      uint32_t b = slots.bits[d];
      if (b != 0) {
        if (d <= 9) {
          distance += in.takeBits(b);
        } else {
          if (b > 4) {
            distance += (in.peekBits() >> (20 - b)) << 4;
            in.skipBits(b - 4);
          }
          if (lowBitsRepeats > 0) {
            lowBitsRepeats--;
            distance += lowBitsLast;
          } else {
            in.topUp();
            uint32_t low = decodeSymbol(in, lowDistanceTable);
            if (low == kLowRepeatSymbol) {
              lowBitsRepeats = 15;
              distance += lowBitsLast;
            } else {
              distance += low;
              lowBitsLast = low;
            }
          }
        }
      }
      if (distance >= kBonusDistance1) {
        length++;
        if (distance >= kBonusDistance2) length++;
      }
      recentDistances[3] = recentDistances[2];
      recentDistances[2] = recentDistances[1];
      recentDistances[1] = recentDistances[0];
      recentDistances[0] = distance;
      repeatDistance = distance;
      repeatLength = length;
      copyMatch(length, distance);
      continue;
    }
    if (s >= kCodeShortFirst) {
      uint32_t i = s - kCodeShortFirst;
      uint32_t distance = kShortDistanceBase[i] + 1 + in.takeBits(kShortDistanceBits[i]);
      recentDistances[3] = recentDistances[2];
      recentDistances[2] = recentDistances[1];
      recentDistances[1] = recentDistances[0];
      recentDistances[0] = distance;
      repeatDistance = distance;
      repeatLength = 2;
      copyMatch(2, distance);
      continue;
    }
    if (s >= kCodeRecentFirst) {
      uint32_t i = s - kCodeRecentFirst;
      uint32_t distance = recentDistances[i];
      for (; i > 0; i--) recentDistances[i] = recentDistances[i - 1];
      recentDistances[0] = distance;
      in.topUp();
      uint32_t k = decodeSymbol(in, repeatLengthTable);
      uint32_t length = kLengthBase[k] + 2;
      if (kLengthBits[k] != 0) length += in.takeBits(kLengthBits[k]);
      repeatDistance = distance;
      repeatLength = length;
      copyMatch(length, distance);
      continue;
    }
    if (s == kCodeRepeatLast) {
      if (repeatLength != 0) copyMatch(repeatLength, repeatDistance);
      continue;
    }
    save();
    bool more = s == kCodeBlockEnd ? handleBlockEnd() : readFilterRecordLz();
    load();
    if (!more) break;
  }
  save();
  flush();
}

bool LzDecoder::handleBlockEnd() {
  bool newTables;
  bool fileEnds;
  uint32_t bits = input.peekBits();
  if (bits & 0x8000) {
    fileEnds = false;
    newTables = true;
    input.skipBits(1);
  } else {
    fileEnds = true;
    newTables = (bits & 0x4000) != 0;
    input.skipBits(2);
  }
  tablesValid = !newTables;
  if (fileEnds) return false;
  return readBlockTables();
}

// One step of a PPM block: a literal, or after the escape character a control code.
bool LzDecoder::decodePpmStep() {
  int c = ppmDecodeChar();
  if (c < 0) return false;
  if (c != ppmEscape) {
    window[decodePos] = uint8_t(c);
    decodePos = (decodePos + 1) & kWindowMask;
    return true;
  }
  int n = ppmDecodeChar();
  switch (n) {
    case 0:
      return readBlockTables();
    case 2:
    case -1:
      return false;
    case 3:
      return readFilterRecordPpm();
    case 4: {
      uint32_t distance = 0;
      for (int i = 0; i < 3; i++) {
        int v = ppmDecodeChar();
        if (v < 0) return false;
        distance = (distance << 8) | uint32_t(v);
      }
      int length = ppmDecodeChar();
      if (length < 0) return false;
      copyMatch(uint32_t(length) + 32, distance + 2);
      return true;
    }
    case 5: {
      int length = ppmDecodeChar();
      if (length < 0) return false;
      copyMatch(uint32_t(length) + 4, 1);
      return true;
    }
    default:
      window[decodePos] = uint8_t(c);
      decodePos = (decodePos + 1) & kWindowMask;
      return true;
  }
}

void LzDecoder::emitCapped(const uint8_t* data, uint32_t size) {
  if (writtenSize >= expectedSize) return;
  uint64_t left = expectedSize - writtenSize;
  io->writeUnpacked(data, size < left ? size : uint32_t(left));
  writtenSize += size;
}

void LzDecoder::emitRange(uint32_t from, uint32_t to) {
  if (to >= from) {
    emitCapped(window + from, to - from);
  } else {
    emitCapped(window + from, kWindowSize - from);
    emitCapped(window, to);
  }
}

// ---- Seams: the filter machine and the PPM model hook in here. ----

static_assert(kWindowSize == zel::kFilterWindowSize, "filters read the decoder's window");

// Filter output goes to the stream uncapped; window bytes through emitCapped.
struct LzDecoder::FilterSink : zel::FilterOutput {
  explicit FilterSink(LzDecoder& d) : decoder(d) {}
  void emitRange(uint32_t from, uint32_t to) override { decoder.emitRange(from, to); }
  void writeFiltered(const uint8_t* data, uint32_t size) override {
    decoder.io->writeUnpacked(data, size);
    decoder.writtenSize += size;
  }
  uint64_t writtenSize() const override { return decoder.writtenSize; }
  LzDecoder& decoder;
};

// Window data ready for output; pending filters claim their blocks of it.
void LzDecoder::flush() {
  FilterSink sink(*this);
  filters.applyPendingFilters(window, decodePos, flushPos, sink);
}

// A filter record (code 257): whole bytes from the bit stream, refilling as needed.
bool LzDecoder::readFilterRecordLz() {
  return filters.readFilterRecord(
      [this](bool last) -> int {
        if (input.position >= input.validEnd - 1 && !refill() && !last) return -1;
        return int(input.takeBits(8));
      },
      decodePos, flushPos);
}

// A filter record in a PPM block (escape + 3): every byte is one decoded symbol.
bool LzDecoder::readFilterRecordPpm() {
  return filters.readFilterRecord([this](bool) { return ppmDecodeChar(); }, decodePos, flushPos);
}

void LzDecoder::resetFilters() { filters.resetFilters(); }

// Block header with bit 15: the PPM model reads its parameters.
bool LzDecoder::ppmStartBlock() { return ppm.startBlock(input, io, ppmEscape); }

// Next byte value from the PPM model, or -1 when the data are damaged.
int LzDecoder::ppmDecodeChar() { return ppm.decodeChar(); }
