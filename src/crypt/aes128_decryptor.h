// AES-128 decryption in CBC mode for encrypted headers and file data.
//
// The equivalent inverse cipher (FIPS-197 5.3.5) runs each round as four table lookups
// per column. The chain vector is kept between calls, so data decrypted in pieces gives
// the same plaintext as one call over the whole; input and output may be one buffer.
#pragma once

#include <cstdint>

#include "crypt/aes_tables.h"

class Aes128Decryptor {
 public:
  static constexpr int32_t kDecrypt = 1;

  Aes128Decryptor();  // builds the shared tables; all-zero key and vector until Init
  ~Aes128Decryptor();
  Aes128Decryptor(const Aes128Decryptor&) = delete;
  Aes128Decryptor& operator=(const Aes128Decryptor&) = delete;

  void Init(int32_t direction, const uint8_t key[16], const uint8_t initVector[16]);
  void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;
  // Decrypts whole 16-byte blocks; the bytes after the last whole block are left alone.
  // Returns the number of bytes decrypted, 0 for a null input or a length <= 0.
  int32_t DecryptCbc(const uint8_t* in, int32_t length, uint8_t* out);

  // Zeroes key schedule and vector.
  void Wipe();

 private:
  int32_t direction_ = kDecrypt;
  uint8_t chainVector_[16];
  // Round keys in the order the decryption uses them (round 10 first); rounds 9..1 have
  // passed through InvMixColumns.
  uint32_t roundKeys_[kAesRoundKeyWords];
  const AesTables& tables_;
};

