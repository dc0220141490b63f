// Key derivation loop. It streams the password bytes and the round counter into one
// SHA-1 context, so the work is the hashing itself; the sixteen intermediate digests
// finish a copy of the context and leave the running one alone.
#include "crypt/key_derivation.h"

#include <cstring>

#include "crypt/secure_wipe.h"
#include "crypt/sha1.h"

namespace {

uint32_t g_derivations = 0;

}  // namespace

void DeriveArchiveKey(const uint8_t* passwordUtf16, uint32_t byteLength, const uint8_t* salt,
                      bool newKeyFlag, ArchiveKey& out) {
  ++g_derivations;
  // The hash may overwrite this buffer (new-key flag false): later rounds then hash the
  // overwritten bytes, which is what the keys of such archives are made of.
  uint8_t bytes[kMaxPasswordBytes];
  uint32_t length = byteLength & ~1u;
  if (length > 2 * kMaxPasswordUnits) length = 2 * kMaxPasswordUnits;
  std::memcpy(bytes, passwordUtf16, length);
  if (salt != nullptr) {
    std::memcpy(bytes + length, salt, kSaltSize);
    length += kSaltSize;
  }

  Sha1 hash;
  hash.Init();
  uint32_t digest[5];
  for (uint32_t i = 0; i < kKeyDerivationRounds; ++i) {
    hash.Update(bytes, length, newKeyFlag);
    uint8_t counter[3] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                          static_cast<uint8_t>(i >> 16)};
    hash.Update(counter, 3, newKeyFlag);
    if (i % (kKeyDerivationRounds / 16) == 0) {
      Sha1 copy = hash;
      copy.Final(digest, newKeyFlag);
      out.initVector[i / (kKeyDerivationRounds / 16)] = static_cast<uint8_t>(digest[4]);
    }
  }
  hash.Final(digest, newKeyFlag);
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) out.key[4 * w + b] = static_cast<uint8_t>(digest[w] >> (8 * b));
  }
  SecureWipe(bytes, sizeof bytes);
  SecureWipe(digest, sizeof digest);
}

uint32_t KeyDerivationCount() { return g_derivations; }

