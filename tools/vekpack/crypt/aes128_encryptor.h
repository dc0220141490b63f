// AES-128 encryption in CBC mode: the packer's direction of the module's decryptor. Key
// expansion and S-box come from the shared tables in src/crypt, so both directions use
// one definition of the cipher.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypt/aes_tables.h"

namespace vekpack {

class Aes128Encryptor {
 public:
  Aes128Encryptor();
  ~Aes128Encryptor();
  Aes128Encryptor(const Aes128Encryptor&) = delete;
  Aes128Encryptor& operator=(const Aes128Encryptor&) = delete;

  // Starts a new chain.
  void init(const uint8_t key[16], const uint8_t initVector[16]);
  void encryptBlock(const uint8_t in[16], uint8_t out[16]) const;
  // Encrypts whole 16-byte blocks (size must be a multiple of 16); the chain continues
  // from call to call. in and out may be the same buffer.
  void encryptCbc(const uint8_t* in, size_t size, uint8_t* out);

 private:
  uint32_t roundKeys_[kAesRoundKeyWords];
  uint8_t chain_[16];
};

}  // namespace vekpack
