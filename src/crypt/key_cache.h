// The process-wide cache of the last four derived keys. A derivation costs 262,144 SHA-1
// rounds; encrypted headers set up a key for every header and encrypted files for every
// file, almost always with the same password and salt, so this turns thousands of
// derivations into one. The oldest stored entry is replaced; a hit does not refresh it.
#pragma once

#include <cstdint>

#include "crypt/key_derivation.h"

constexpr int kKeyCachePasswordSize = 128;  // the run's password buffer, terminator included

struct KeyCacheEntry {
  uint8_t key[16];
  uint8_t initVector[16];
  char password[kKeyCachePasswordSize];  // as given (narrow), zero-terminated
  bool hasSalt;
  uint8_t salt[kSaltSize];
  bool newKeyFlag;
};

class KeyCache {
 public:
  static constexpr int kEntries = 4;

  constexpr KeyCache() : entries_{} {}
  ~KeyCache();
  KeyCache(const KeyCache&) = delete;
  KeyCache& operator=(const KeyCache&) = delete;

  // The one instance shared by every cipher of the process.
  static KeyCache& Shared();

  // First entry (0..3) whose password, salt presence, salt and flag all match, or null.
  const KeyCacheEntry* Find(const char* password, const uint8_t* salt, bool newKeyFlag) const;
  void Store(const char* password, const uint8_t* salt, bool newKeyFlag, const ArchiveKey& derived);
  // Forgets every entry (passwords and keys are overwritten with zeros).
  void Wipe();

  int nextIndex() const { return next_; }
  const KeyCacheEntry& entry(int index) const { return entries_[index]; }

 private:
  KeyCacheEntry entries_[kEntries];  // zeroed: an empty password never matches
  int next_ = 0;
};

