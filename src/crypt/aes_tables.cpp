// Computes the AES tables from the field arithmetic instead of carrying 5 KiB of
// constants in the module, and expands keys for both cipher directions.
#include "crypt/aes_tables.h"

namespace {

AesTables g_tables;
// Set once the tables are filled; EnsureAesTables checks it so they are built a single time.
bool g_tablesBuilt = false;

inline uint8_t Rotl8(uint8_t x, int n) {
  return static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

inline uint8_t Double(uint8_t x) {
  // Multiplication by 2 in GF(2^8): a carry out of bit 7 is reduced by 0x1B, the low byte of
  // 0x11B.
  return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

void BuildTables(AesTables& t) {
  // Powers and logarithms of the generator 3.
  uint8_t power[255];
  uint8_t log[256] = {};
  uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    power[i] = x;
    log[x] = static_cast<uint8_t>(i);
    // 3 generates all 255 nonzero elements, so each gets one logarithm; log[0] stays unused.
    x = static_cast<uint8_t>(x ^ Double(x));  // x * 3
  }
  for (int v = 0; v < 256; ++v) {
    // The inverse is 3^(255 - log v); v = 1 has log 0 and maps to power[0] = 1, and 0 is taken as
    // its own inverse.
    uint8_t inverse = v == 0 ? 0 : power[(255 - log[v]) % 255];
    uint8_t s = static_cast<uint8_t>(inverse ^ Rotl8(inverse, 1) ^ Rotl8(inverse, 2) ^
                                     Rotl8(inverse, 3) ^ Rotl8(inverse, 4) ^ 0x63);
    t.sbox[v] = s;
    t.invSbox[s] = static_cast<uint8_t>(v);
  }
  for (int v = 0; v < 256; ++v) {
    uint8_t s = t.invSbox[v];
    uint32_t column = (uint32_t{GfMultiply(s, 0x0E)} << 24) | (uint32_t{GfMultiply(s, 0x09)} << 16) |
                      (uint32_t{GfMultiply(s, 0x0D)} << 8) | GfMultiply(s, 0x0B);
    for (int row = 0; row < 4; ++row) {
      t.invRound[row][v] = column;
      // Each row's table is the previous one rotated right by a byte, matching the rotation of the
      // InvMixColumns coefficients.
      column = AesRotr8(column);
    }
  }
}

}  // namespace

uint8_t GfMultiply(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  while (b != 0) {
    if (b & 1) product ^= a;
    a = Double(a);
    b >>= 1;
  }
  return product;
}

const AesTables& EnsureAesTables() {
  if (!g_tablesBuilt) {
    BuildTables(g_tables);
    g_tablesBuilt = true;
  }
  return g_tables;
}

void AesExpandKey(const uint8_t key[16], uint32_t roundKeys[kAesRoundKeyWords]) {
  const AesTables& t = EnsureAesTables();
  for (int i = 0; i < 4; ++i) roundKeys[i] = AesLoadColumn(key + 4 * i);
  uint8_t roundConstant = 0x01;
  for (int i = 4; i < kAesRoundKeyWords; ++i) {
    uint32_t temp = roundKeys[i - 1];
    if (i % 4 == 0) {
      // RotWord, SubWord, then the round constant in the top byte.
      temp = (uint32_t{t.sbox[(temp >> 16) & 0xFF]} << 24) | (uint32_t{t.sbox[(temp >> 8) & 0xFF]} << 16) |
             (uint32_t{t.sbox[temp & 0xFF]} << 8) | t.sbox[temp >> 24];
      temp ^= uint32_t{roundConstant} << 24;
      // Doubling yields 0x01, 0x02, ... 0x80, then 0x1B and 0x36 for the ten rounds.
      roundConstant = Double(roundConstant);
    }
    roundKeys[i] = roundKeys[i - 4] ^ temp;
  }
}

