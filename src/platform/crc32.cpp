// CRC-32 with a table computed by the compiler: no start-up work, no branch per bit.
#include "platform/crc32.h"

namespace {

struct Crc32TableMaker {
  uint32_t t[256];
  constexpr Crc32TableMaker() : t() {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[i] = c;
    }
  }
};

constexpr Crc32TableMaker kMade;

}  // namespace

const uint32_t kCrc32Table[256] = {
#define R(i) kMade.t[i], kMade.t[i + 1], kMade.t[i + 2], kMade.t[i + 3]
#define R16(i) R(i), R(i + 4), R(i + 8), R(i + 12)
    R16(0),   R16(16),  R16(32),  R16(48),  R16(64),  R16(80),  R16(96),  R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240)
#undef R16
#undef R
};

uint32_t Crc32(uint32_t crc, const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // Four bytes per round trip through the loop; the table lookups stay byte-wise.
  for (; length >= 4; length -= 4, p += 4) {
    crc = kCrc32Table[(crc ^ p[0]) & 0xFF] ^ (crc >> 8);
    crc = kCrc32Table[(crc ^ p[1]) & 0xFF] ^ (crc >> 8);
    crc = kCrc32Table[(crc ^ p[2]) & 0xFF] ^ (crc >> 8);
    crc = kCrc32Table[(crc ^ p[3]) & 0xFF] ^ (crc >> 8);
  }
  for (; length != 0; length--, p++) crc = kCrc32Table[(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}
