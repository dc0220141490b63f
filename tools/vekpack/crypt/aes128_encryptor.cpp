// Table-driven AES-128 encryption. The forward round tables (SubBytes and MixColumns of
// one byte per row) are built from the shared S-box the first time an encryptor is made.
#include "vekpack/crypt/aes128_encryptor.h"

#include <cstring>
#include <stdexcept>

#include "crypt/secure_wipe.h"

namespace vekpack {
namespace {

// round[row][v] holds the combined SubBytes and MixColumns contribution of byte value v in the
// given row.
struct ForwardTables {
  uint32_t round[4][256];
  bool built = false;
};

// The tables are built on the first call; later calls return the same tables.
const ForwardTables& forwardTables() {
  static ForwardTables t;
  if (!t.built) {
    const AesTables& shared = EnsureAesTables();
    for (int v = 0; v < 256; ++v) {
      uint8_t s = shared.sbox[v];
      // The row-0 column is 2·S, S, S, 3·S from the top byte down; each following row takes the
      // previous column rotated by AesRotr8.
      uint32_t column = (uint32_t{GfMultiply(s, 2)} << 24) | (uint32_t{s} << 16) | (uint32_t{s} << 8) |
                        GfMultiply(s, 3);
      for (int row = 0; row < 4; ++row) {
        t.round[row][v] = column;
        column = AesRotr8(column);
      }
    }
    t.built = true;
  }
  return t;
}

}  // namespace

Aes128Encryptor::Aes128Encryptor() {
  // Building the tables here means encryptBlock never triggers the build.
  forwardTables();
  std::memset(roundKeys_, 0, sizeof roundKeys_);
  std::memset(chain_, 0, sizeof chain_);
}

Aes128Encryptor::~Aes128Encryptor() {
  SecureWipe(roundKeys_, sizeof roundKeys_);
  SecureWipe(chain_, sizeof chain_);
}

// Must be called before any encryption. Calling it again restarts the chain from the given vector.
void Aes128Encryptor::init(const uint8_t key[16], const uint8_t initVector[16]) {
  AesExpandKey(key, roundKeys_);
  std::memcpy(chain_, initVector, 16);
}

void Aes128Encryptor::encryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  const uint32_t(&T)[4][256] = forwardTables().round;
  const uint8_t* sbox = EnsureAesTables().sbox;
  const uint32_t* rk = roundKeys_;
  // Initial AddRoundKey with the first four key words.
  uint32_t s0 = AesLoadColumn(in) ^ rk[0];
  uint32_t s1 = AesLoadColumn(in + 4) ^ rk[1];
  uint32_t s2 = AesLoadColumn(in + 8) ^ rk[2];
  uint32_t s3 = AesLoadColumn(in + 12) ^ rk[3];
  // Runs kAesRounds-1 full rounds; the last round, which has no MixColumns, follows the loop.
  for (int round = 1; round < kAesRounds; ++round) {
    rk += 4;
    // ShiftRows: the byte of row r comes from column c + r.
    uint32_t t0 = T[0][s0 >> 24] ^ T[1][(s1 >> 16) & 0xFF] ^ T[2][(s2 >> 8) & 0xFF] ^ T[3][s3 & 0xFF] ^ rk[0];
    uint32_t t1 = T[0][s1 >> 24] ^ T[1][(s2 >> 16) & 0xFF] ^ T[2][(s3 >> 8) & 0xFF] ^ T[3][s0 & 0xFF] ^ rk[1];
    uint32_t t2 = T[0][s2 >> 24] ^ T[1][(s3 >> 16) & 0xFF] ^ T[2][(s0 >> 8) & 0xFF] ^ T[3][s1 & 0xFF] ^ rk[2];
    uint32_t t3 = T[0][s3 >> 24] ^ T[1][(s0 >> 16) & 0xFF] ^ T[2][(s1 >> 8) & 0xFF] ^ T[3][s2 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  // The last round: S-box plus the same ShiftRows byte selection, without the tables.
  auto last = [sbox](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (uint32_t{sbox[a >> 24]} << 24) | (uint32_t{sbox[(b >> 16) & 0xFF]} << 16) |
           (uint32_t{sbox[(c >> 8) & 0xFF]} << 8) | sbox[d & 0xFF];
  };
  AesStoreColumn(out, last(s0, s1, s2, s3) ^ rk[0]);
  AesStoreColumn(out + 4, last(s1, s2, s3, s0) ^ rk[1]);
  AesStoreColumn(out + 8, last(s2, s3, s0, s1) ^ rk[2]);
  AesStoreColumn(out + 12, last(s3, s0, s1, s2) ^ rk[3]);
}

// Each plaintext block is XORed with chain_, the previous ciphertext or the IV, and the result
// becomes the new chain_. The block is read completely before out is written, so in and out may
// overlap exactly.
void Aes128Encryptor::encryptCbc(const uint8_t* in, size_t size, uint8_t* out) {
  // Throws before anything is processed, so the chain is left as it was.
  if (size % 16 != 0) throw std::logic_error("CBC encryption needs whole 16-byte blocks");
  uint8_t block[16];
  for (size_t at = 0; at < size; at += 16) {
    for (int i = 0; i < 16; ++i) block[i] = in[at + i] ^ chain_[i];
    encryptBlock(block, chain_);
    std::memcpy(out + at, chain_, 16);
  }
  SecureWipe(block, sizeof block);
}

}  // namespace vekpack
