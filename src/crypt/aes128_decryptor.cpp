// Table-driven AES-128 decryption with CBC chaining that survives across calls.
#include "crypt/aes128_decryptor.h"

#include <cstring>

#include "crypt/secure_wipe.h"

Aes128Decryptor::Aes128Decryptor() : tables_(EnsureAesTables()) { Wipe(); }

Aes128Decryptor::~Aes128Decryptor() { Wipe(); }

void Aes128Decryptor::Wipe() {
  SecureWipe(chainVector_, sizeof chainVector_);
  SecureWipe(roundKeys_, sizeof roundKeys_);
}

void Aes128Decryptor::Init(int32_t direction, const uint8_t key[16], const uint8_t initVector[16]) {
  direction_ = direction;
  std::memcpy(chainVector_, initVector, 16);

  uint32_t forward[kAesRoundKeyWords];
  AesExpandKey(key, forward);
  // Reverse the round order so decryption walks the schedule forwards.
  for (int round = 0; round <= kAesRounds; ++round) {
    for (int i = 0; i < 4; ++i) roundKeys_[4 * round + i] = forward[4 * (kAesRounds - round) + i];
  }
  // InvMixColumns of a word: InvSubBytes followed by the inverse round tables cancels to
  // the plain matrix product, so the S-box composed with invRound applies it.
  const AesTables& t = tables_;
  for (int i = 4; i < 4 * kAesRounds; ++i) {
    uint32_t w = roundKeys_[i];
    roundKeys_[i] = t.invRound[0][t.sbox[w >> 24]] ^ t.invRound[1][t.sbox[(w >> 16) & 0xFF]] ^
                    t.invRound[2][t.sbox[(w >> 8) & 0xFF]] ^ t.invRound[3][t.sbox[w & 0xFF]];
  }
  SecureWipe(forward, sizeof forward);
}

void Aes128Decryptor::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  const AesTables& t = tables_;
  const uint32_t* rk = roundKeys_;
  uint32_t s0 = AesLoadColumn(in) ^ rk[0];
  uint32_t s1 = AesLoadColumn(in + 4) ^ rk[1];
  uint32_t s2 = AesLoadColumn(in + 8) ^ rk[2];
  uint32_t s3 = AesLoadColumn(in + 12) ^ rk[3];

  const uint32_t(&T)[4][256] = t.invRound;
  for (int round = 1; round < kAesRounds; ++round) {
    rk += 4;
    // InvShiftRows moves row r of column c to column c + r; reading it back means the
    // byte of row r comes from column c - r.
    uint32_t t0 = T[0][s0 >> 24] ^ T[1][(s3 >> 16) & 0xFF] ^ T[2][(s2 >> 8) & 0xFF] ^ T[3][s1 & 0xFF] ^ rk[0];
    uint32_t t1 = T[0][s1 >> 24] ^ T[1][(s0 >> 16) & 0xFF] ^ T[2][(s3 >> 8) & 0xFF] ^ T[3][s2 & 0xFF] ^ rk[1];
    uint32_t t2 = T[0][s2 >> 24] ^ T[1][(s1 >> 16) & 0xFF] ^ T[2][(s0 >> 8) & 0xFF] ^ T[3][s3 & 0xFF] ^ rk[2];
    uint32_t t3 = T[0][s3 >> 24] ^ T[1][(s2 >> 16) & 0xFF] ^ T[2][(s1 >> 8) & 0xFF] ^ T[3][s0 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  const uint8_t* is = t.invSbox;
  auto last = [is](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (uint32_t{is[a >> 24]} << 24) | (uint32_t{is[(b >> 16) & 0xFF]} << 16) |
           (uint32_t{is[(c >> 8) & 0xFF]} << 8) | is[d & 0xFF];
  };
  AesStoreColumn(out, last(s0, s3, s2, s1) ^ rk[0]);
  AesStoreColumn(out + 4, last(s1, s0, s3, s2) ^ rk[1]);
  AesStoreColumn(out + 8, last(s2, s1, s0, s3) ^ rk[2]);
  AesStoreColumn(out + 12, last(s3, s2, s1, s0) ^ rk[3]);
}

int32_t Aes128Decryptor::DecryptCbc(const uint8_t* in, int32_t length, uint8_t* out) {
  if (in == nullptr || length <= 0) return 0;
  int32_t blocks = length / 16;
  uint8_t vector[16];
  uint8_t plain[16];
  std::memcpy(vector, chainVector_, 16);
  for (int32_t b = 0; b < blocks; ++b, in += 16, out += 16) {
    DecryptBlock(in, plain);
    for (int i = 0; i < 16; ++i) plain[i] ^= vector[i];
    // Take the ciphertext before the output may overwrite it (in-place decryption).
    std::memcpy(vector, in, 16);
    std::memcpy(out, plain, 16);
  }
  std::memcpy(chainVector_, vector, 16);
  SecureWipe(plain, sizeof plain);
  return blocks * 16;
}

