// Table construction for canonical Huffman codes (see huffman.h).
#include "unpack/huffman.h"

// Finds the code length n by a binary search over limits, where limits[n] is the first
// left-aligned 16-bit value past every code of n bits or fewer; (v - limits[n - 1]) >> (16 - n) is
// then the code's rank among the n-bit codes.
uint32_t decodeSlow(const DecodeTable& t, uint32_t peek, uint32_t& length) {
  uint32_t v = peek & 0xFFFE;
  uint32_t n;
  if (v < t.limits[8]) {
    if (v < t.limits[4]) {
      n = v < t.limits[2] ? (v < t.limits[1] ? 1 : 2) : (v < t.limits[3] ? 3 : 4);
    } else {
      n = v < t.limits[6] ? (v < t.limits[5] ? 5 : 6) : (v < t.limits[7] ? 7 : 8);
    }
  } else if (v < t.limits[12]) {
    n = v < t.limits[10] ? (v < t.limits[9] ? 9 : 10) : (v < t.limits[11] ? 11 : 12);
  } else {
    n = v < t.limits[14] ? (v < t.limits[13] ? 13 : 14) : 15;
  }
  length = n;
  uint32_t index = t.firstIndex[n] + ((v - t.limits[n - 1]) >> (16 - n));
  if (index >= t.symbolCount) index = 0;
  return t.symbols[index];
}

void buildTable(const uint8_t* lengths, DecodeTable& t, uint32_t count) {
  if (count > DecodeTable::kCapacity) count = DecodeTable::kCapacity;
  uint32_t lengthCount[16] = {};
  for (uint32_t i = 0; i < count; i++) lengthCount[lengths[i] & 15]++;
  lengthCount[0] = 0;
  for (uint32_t i = 0; i < count; i++) t.symbols[i] = 0;

  t.limits[0] = 0;
  t.firstIndex[0] = 0;
  uint32_t code = 0;
  uint32_t next[16];
  next[0] = 0;
  for (uint32_t n = 1; n < 16; n++) {
    // E.g. lengths 1, 2, 2: n = 1 gives code 2 and limit 0x8000; n = 2 gives code 8 and limit
    // 0x10000, capped to 0xFFFF, which no masked peek reaches.
    code = 2 * (code + lengthCount[n]);
    uint32_t limit = code << (15 - n);
    t.limits[n] = limit > 0xFFFF ? 0xFFFF : limit;
    // Symbols with shorter codes come first; next[n] fills each length's run in ascending symbol
    // order.
    t.firstIndex[n] = t.firstIndex[n - 1] + lengthCount[n - 1];
    next[n] = t.firstIndex[n];
  }
  for (uint32_t i = 0; i < count; i++) {
    uint32_t n = lengths[i] & 15;
    if (n != 0) t.symbols[next[n]++] = uint16_t(i);
  }
  t.symbolCount = count;

  // Codes up to the quick width depend only on that many leading bits.
  for (uint32_t p = 0; p < (1u << DecodeTable::kQuickBits); p++) {
    uint32_t length;
    uint32_t symbol = decodeSlow(t, p << (16 - DecodeTable::kQuickBits), length);
    // A code length is never 0, so every usable entry is nonzero and 0 alone sends decodeSymbol to
    // the slow path.
    t.quick[p] = length <= DecodeTable::kQuickBits ? uint16_t(symbol | (length << 9)) : 0;
  }
}
