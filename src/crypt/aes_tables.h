// AES (FIPS-197) tables and key expansion, shared by the module's decryptor and the
// packer's encryptor so both directions use one definition of the cipher.
//
// Nothing is stored in the program file: the tables are computed from GF(2^8) (polynomial
// 0x11B, generator 3, affine constant 0x63) the first time a cipher object is made.
// Words hold one state column with row 0 in the most significant byte, so loading and
// storing are explicit byte operations and independent of the host's byte order.
#pragma once

#include <cstdint>

struct AesTables {
  uint8_t sbox[256];
  uint8_t invSbox[256];
  // InvSubBytes and InvMixColumns of one byte for each of the four rows.
  uint32_t invRound[4][256];
};

constexpr int kAesRounds = 10;
constexpr int kAesRoundKeyWords = 4 * (kAesRounds + 1);

// Builds the tables on first use; later calls only return them. The program has one
// thread; the packer builds them before it starts any work.
const AesTables& EnsureAesTables();

// Product in GF(2^8) modulo 0x11B.
uint8_t GfMultiply(uint8_t a, uint8_t b);

// The FIPS-197 key expansion for a 128-bit key (Nk = 4, 10 rounds): 44 column words.
void AesExpandKey(const uint8_t key[16], uint32_t roundKeys[kAesRoundKeyWords]);

inline uint32_t AesLoadColumn(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void AesStoreColumn(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

inline uint32_t AesRotr8(uint32_t v) { return (v >> 8) | (v << 24); }

