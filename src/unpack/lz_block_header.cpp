// Reading a block header: the code-length code, then the 404 code lengths of the four LZ
// tables (absolute, or as deltas to the previous set), or the hand-over to the PPM model.
#include <cstring>

#include "unpack/lz_decoder.h"

using namespace lz;

// False when the input runs out or the header is damaged; for a PPM header the model's start
// decides.
bool LzDecoder::readBlockTables() {
  if (input.position > input.validEnd - 25 && !refill()) return false;
  input.alignToByte();
  uint32_t flags = input.peekBits();
  if (flags & 0x8000) {
    blockKind = BlockKind::Ppm;
    return ppmStartBlock();
  }
  blockKind = BlockKind::Lz;
  lowBitsLast = 0;
  lowBitsRepeats = 0;
  // Without bit 14 the old set is cleared, so the deltas below act as absolute lengths.
  if (!(flags & 0x4000)) std::memset(previousLengths, 0, sizeof previousLengths);
  input.skipBits(2);

  uint8_t bitLengths[kBitLengthSymbols];
  for (uint32_t i = 0; i < kBitLengthSymbols;) {
    uint32_t len = input.takeBits(4);
    // Length 15 escapes: a following 4-bit 0 means 15 itself, and any other value z writes z + 2
    // zeros, e.g. z = 3 gives five.
    if (len != 15) {
      bitLengths[i++] = uint8_t(len);
      continue;
    }
    uint32_t zeros = input.takeBits(4);
    if (zeros == 0) {
      bitLengths[i++] = 15;
    } else {
      for (zeros += 2; zeros > 0 && i < kBitLengthSymbols; zeros--) bitLengths[i++] = 0;
    }
  }
  buildTable(bitLengths, bitLengthTable, kBitLengthSymbols);

  uint8_t lengths[kTableLengths];
  for (uint32_t i = 0; i < kTableLengths;) {
    if (input.position > input.validEnd - 5 && !refill()) return false;
    uint32_t s = decodeSymbol(input, bitLengthTable);
    if (s < 16) {
      // Deltas wrap modulo 16: a previous 14 plus 5 gives 3.
      lengths[i] = uint8_t((s + previousLengths[i]) & 15);
      i++;
    } else if (s < 18) {
      // Nothing to repeat before the first entry: the header is damaged.
      if (i == 0) return false;
      // Symbol 16 repeats the last entry 3..10 times and 17 repeats it 11..138 times; 18 and 19 do
      // the same with zeros. Runs stop at the list's end.
      uint32_t n = s == 16 ? 3 + input.takeBits(3) : 11 + input.takeBits(7);
      for (uint8_t previous = lengths[i - 1]; n > 0 && i < kTableLengths; n--) lengths[i++] = previous;
    } else {
      uint32_t n = s == 18 ? 3 + input.takeBits(3) : 11 + input.takeBits(7);
      for (; n > 0 && i < kTableLengths; n--) lengths[i++] = 0;
    }
  }
  tablesValid = true;
  // A position past validEnd means the header used bytes beyond the loaded data.
  if (input.position > input.validEnd) return false;

  buildTable(lengths, mainTable, kMainSymbols);
  buildTable(lengths + kMainSymbols, distanceTable, kDistanceSymbols);
  buildTable(lengths + kMainSymbols + kDistanceSymbols, lowDistanceTable, kLowDistanceSymbols);
  buildTable(lengths + kMainSymbols + kDistanceSymbols + kLowDistanceSymbols, repeatLengthTable,
             kRepeatLengthSymbols);
  // Kept as the base for the next header's deltas.
  std::memcpy(previousLengths, lengths, sizeof lengths);
  return true;
}
