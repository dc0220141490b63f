// Key set-up for one encrypted stream: a cache hit costs a comparison, a miss one full
// derivation. The UTF-16 form of the password exists only during the set-up.
#include "crypt/archive_cipher.h"

#include <cstring>

#include "crypt/key_cache.h"
#include "crypt/key_derivation.h"
#include "crypt/password_text.h"
#include "crypt/secure_wipe.h"

ArchiveCipher::~ArchiveCipher() {
  SecureWipe(key_, sizeof key_);
  SecureWipe(initVector_, sizeof initVector_);
}

void ArchiveCipher::SetupKey(const char* password, const uint8_t* salt, bool newKeyFlag, bool skip) {
  if (password == nullptr || password[0] == 0 || skip) return;

  KeyCache& cache = KeyCache::Shared();
  ArchiveKey derived;
  if (const KeyCacheEntry* hit = cache.Find(password, salt, newKeyFlag)) {
    std::memcpy(derived.key, hit->key, sizeof derived.key);
    std::memcpy(derived.initVector, hit->initVector, sizeof derived.initVector);
  } else {
    uint8_t bytes[2 * kMaxPasswordUnits];
    uint32_t length = PasswordToUtf16Bytes(password, bytes);
    DeriveArchiveKey(bytes, length, salt, newKeyFlag, derived);
    SecureWipe(bytes, sizeof bytes);
    cache.Store(password, salt, newKeyFlag, derived);
  }
  std::memcpy(key_, derived.key, sizeof key_);
  std::memcpy(initVector_, derived.initVector, sizeof initVector_);
  decryptor_.Init(Aes128Decryptor::kDecrypt, key_, initVector_);
  SecureWipe(&derived, sizeof derived);
}

int32_t ArchiveCipher::DecryptInPlace(uint8_t* buffer, int32_t length) {
  return decryptor_.DecryptCbc(buffer, length, buffer);
}

void WipeCryptSecrets() { KeyCache::Shared().Wipe(); }

