// Unicode name decoders. Every read is checked against the encoded length and
// every write against the capacity, so a hostile name can only end early.
#include "archive/unicode_names.h"

size_t decodePackedName(const uint8_t* narrow, size_t narrowLength, const uint8_t* encoded,
                        size_t encodedLength, wchar16* output, size_t capacity) {
  // With no room even for the terminator nothing is written; this also keeps capacity - 1 below
  // from wrapping.
  if (capacity == 0) return 0;
  size_t out = 0;
  if (encodedLength > 0) {
    // The first encoded byte is the high byte used by op 1 and by shifted runs.
    const unsigned high = encoded[0];
    size_t pos = 1;
    unsigned flags = 0;
    int flagBits = 0;
    while (pos < encodedLength && out < capacity) {
      // Each flags byte carries four two-bit ops, taken from its top bits down.
      if (flagBits == 0) {
        flags = encoded[pos++];
        flagBits = 8;
      }
      const unsigned op = (flags >> 6) & 3;
      const size_t operands = op == 2 ? 2 : 1;
      // Op 2 needs two operand bytes and the others one; a missing operand ends the name instead
      // of reading past encodedLength.
      if (encodedLength - pos < operands) break;  // operands beyond the encoded bytes
      switch (op) {
        case 0:
          output[out++] = wchar16(encoded[pos++]);
          break;
        case 1:
          output[out++] = wchar16(high * 256 + encoded[pos++]);
          break;
        case 2:
          output[out++] = wchar16(encoded[pos] + encoded[pos + 1] * 256);
          pos += 2;
          break;
        default: {
          const unsigned length = encoded[pos++];
          // A run fills (length & 0x7F) + 2 units from narrow at the same positions; for example
          // length 0x81 and shift 0x20 give three units of high * 256 + ((narrow[out] + 0x20) &
          // 0xFF).
          if (length & 0x80) {
            if (pos >= encodedLength) {
              pos = encodedLength;  // the shift byte is missing: end of name
              break;
            }
            const unsigned shift = encoded[pos++];
            for (unsigned n = (length & 0x7F) + 2; n > 0 && out < capacity; n--, out++) {
              const unsigned c = out < narrowLength ? narrow[out] : 0;
              output[out] = wchar16(high * 256 + ((c + shift) & 0xFF));
            }
          } else {
            for (unsigned n = length + 2; n > 0 && out < capacity; n--, out++)
              output[out] = wchar16(out < narrowLength ? narrow[out] : 0);
          }
          break;
        }
      }
      flags = (flags << 2) & 0xFF;
      flagBits -= 2;
    }
  }
  // A full output gives its last unit to the terminator, so at most capacity - 1 units are
  // counted.
  if (out >= capacity) out = capacity - 1;
  output[out] = 0;
  return out;
}

wchar16* decodeUtf8Name(const uint8_t* bytes, size_t length, wchar16* output, size_t capacity) {
  if (capacity == 0) return output;
  size_t room = capacity - 1;
  size_t out = 0;
  size_t i = 0;
  while (i < length && bytes[i] != 0) {
    const unsigned lead = bytes[i];
    unsigned c;
    size_t more;
    if (lead < 0x80) {
      c = lead, more = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      c = lead & 0x1F, more = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      c = lead & 0x0F, more = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      c = lead & 0x07, more = 3;
    } else {
      break;  // a continuation byte or 11111xxx cannot lead
    }
    // A sequence cut short by length ends the name before any continuation byte is read.
    if (length - i - 1 < more) break;
    bool good = true;
    for (size_t k = 1; k <= more; k++) {
      const unsigned b = bytes[i + k];
      if ((b & 0xC0) != 0x80) {
        good = false;
        break;
      }
      c = (c << 6) | (b & 0x3F);
    }
    if (!good || c > 0x10FFFF) break;
    const size_t units = c < 0x10000 ? 1 : 2;
    if (units > room) break;
    if (units == 1) {
      output[out++] = wchar16(c);
    } else {
      // For U+1F600, (0x1F600 - 0x10000) >> 10 = 0x3D gives 0xD83D, and 0x1F600 & 0x3FF = 0x200
      // gives 0xDE00.
      output[out++] = wchar16(0xD800 + ((c - 0x10000) >> 10));
      output[out++] = wchar16(0xDC00 + (c & 0x3FF));
    }
    room -= units;
    i += more + 1;
  }
  output[out] = 0;
  return output;
}
