// Canonical Huffman decoding tables built from code-length lists. A symbol is found with
// one lookup in a 10-bit quick table for codes up to 10 bits long and with the limit
// search for longer ones; both give exactly the result of the limit search, including its
// rule that a code value outside the table decodes as the table's first symbol.
#pragma once

#include <cstdint>

#include "unpack/bit_reader.h"

struct DecodeTable {
  static constexpr uint32_t kQuickBits = 10;
  static constexpr uint32_t kCapacity = 299;

  uint32_t symbolCount = 0;
  uint32_t limits[16] = {};
  uint32_t firstIndex[16] = {};
  uint16_t symbols[kCapacity] = {};
  // Per 10-bit prefix: symbol | length << 9, or 0 when the code is longer than 10 bits.
  uint16_t quick[1u << kQuickBits] = {};
};

// Builds `table` for `count` symbols from one length byte each (low 4 bits; 0 = unused).
void buildTable(const uint8_t* lengths, DecodeTable& table, uint32_t count);

// The code length and symbol for a 16-bit peek value (lowest bit ignored), by the limits.
uint32_t decodeSlow(const DecodeTable& table, uint32_t peek, uint32_t& length);

// Works on BitReader and on the decoder's register copy of it (any type with peekBits and
// skipBits).
template <class Bits>
inline uint32_t decodeSymbol(Bits& in, const DecodeTable& table) {
  uint32_t v = in.peekBits();
  uint32_t q = table.quick[v >> (16 - DecodeTable::kQuickBits)];
  if (q != 0) {
    in.skipBits(q >> 9);
    return q & 0x1FF;
  }
  uint32_t length;
  uint32_t symbol = decodeSlow(table, v, length);
  in.skipBits(length);
  return symbol;
}
