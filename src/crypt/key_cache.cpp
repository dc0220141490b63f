// Key cache lookup and round-robin replacement.
#include "crypt/key_cache.h"

#include <cstring>

#include "crypt/secure_wipe.h"

namespace {

// Passwords are compared over the whole buffer length the cache can hold.
bool SamePassword(const char* stored, const char* given) {
  // Both texts must match over their first 127 bytes and the given one must fit with its
  // terminator, so a given password of 128 or more bytes never hits.
  return std::strncmp(stored, given, kKeyCachePasswordSize - 1) == 0 &&
         std::strlen(given) < static_cast<size_t>(kKeyCachePasswordSize);
}

// Constant-initialised (no start-up code, no guarded local static in the module).
KeyCache g_sharedKeyCache;

}  // namespace

KeyCache::~KeyCache() { Wipe(); }

KeyCache& KeyCache::Shared() { return g_sharedKeyCache; }

const KeyCacheEntry* KeyCache::Find(const char* password, const uint8_t* salt, bool newKeyFlag) const {
  bool hasSalt = salt != nullptr;
  for (const KeyCacheEntry& e : entries_) {
    // Zeroed slots have an empty password and are skipped.
    if (e.password[0] == 0 || !SamePassword(e.password, password)) continue;
    if (e.hasSalt != hasSalt || e.newKeyFlag != newKeyFlag) continue;
    // Salt bytes are compared only when both sides have a salt, since presence already matched.
    if (hasSalt && std::memcmp(e.salt, salt, kSaltSize) != 0) continue;
    return &e;
  }
  return nullptr;
}

void KeyCache::Store(const char* password, const uint8_t* salt, bool newKeyFlag, const ArchiveKey& derived) {
  KeyCacheEntry& e = entries_[next_];
  // Zeroing the whole slot first leaves the stored password terminated and clears the old entry's
  // tail.
  SecureWipe(&e, sizeof e);
  for (int i = 0; i < kKeyCachePasswordSize - 1 && password[i] != 0; ++i) e.password[i] = password[i];
  e.hasSalt = salt != nullptr;
  if (e.hasSalt) std::memcpy(e.salt, salt, kSaltSize);
  e.newKeyFlag = newKeyFlag;
  std::memcpy(e.key, derived.key, sizeof e.key);
  std::memcpy(e.initVector, derived.initVector, sizeof e.initVector);
  // Slots are reused in the order 0, 1, 2, 3, 0, whatever the hits.
  next_ = (next_ + 1) % kEntries;
}

void KeyCache::Wipe() {
  SecureWipe(entries_, sizeof entries_);
  next_ = 0;
}

