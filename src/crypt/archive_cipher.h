// The cipher of one encrypted stream: headers of an archive with encrypted headers, or the
// data of one encrypted file or service block. SetupKey turns the password and the
// block's salt into key and initial vector (through the shared key cache) and starts a
// new CBC chain; DecryptInPlace continues that chain from call to call.
#pragma once

#include <cstdint>

#include "crypt/aes128_decryptor.h"

class ArchiveCipher {
 public:
  ArchiveCipher() = default;  // the decryptor builds the shared tables
  ~ArchiveCipher();
  ArchiveCipher(const ArchiveCipher&) = delete;
  ArchiveCipher& operator=(const ArchiveCipher&) = delete;

  // password: narrow (ANSI code page), zero-terminated. salt: 8 bytes or null.
  // An empty password or skip leaves key, vector and chain as they are.
  void SetupKey(const char* password, const uint8_t* salt, bool newKeyFlag, bool skip);
  // Decrypts the whole 16-byte blocks of buffer in place; returns the bytes decrypted.
  int32_t DecryptInPlace(uint8_t* buffer, int32_t length);

 private:
  Aes128Decryptor decryptor_;
  uint8_t key_[16] = {};
  uint8_t initVector_[16] = {};
};

// Overwrites every password and key the crypt code still holds (the key cache). Called
// when the run ends, together with the wipe of the run's password buffer.
void WipeCryptSecrets();

