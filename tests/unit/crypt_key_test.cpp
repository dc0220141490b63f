// Archive key derivation, the key cache and the archive cipher built on them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crypt/aes128_decryptor.h"
#include "crypt/archive_cipher.h"
#include "crypt/key_cache.h"
#include "crypt/key_derivation.h"
#include "crypt/sha1.h"

namespace {

// A fixed 8-byte salt, with a zero salt below that must not count as no salt.
const uint8_t kSalt[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
const uint8_t kZeroSalt[8] = {};

// Widens ASCII to little-endian UTF-16, two bytes per character, the form the derivation takes.
std::vector<uint8_t> Utf16(const std::string& ascii) {
  std::vector<uint8_t> out;
  for (char c : ascii) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

// The length passed is in bytes, twice the character count.
ArchiveKey Derive(const std::string& password, const uint8_t* salt, bool newKeyFlag) {
  std::vector<uint8_t> bytes = Utf16(password);
  ArchiveKey k;
  DeriveArchiveKey(bytes.data(), static_cast<uint32_t>(bytes.size()), salt, newKeyFlag, k);
  return k;
}

bool SameKey(const ArchiveKey& a, const ArchiveKey& b) {
  return std::memcmp(a.key, b.key, 16) == 0 && std::memcmp(a.initVector, b.initVector, 16) == 0;
}

// Hashes only the first `length` bytes, so a prefix digest is available without copying the
// message.
std::vector<uint8_t> StandardDigest(const std::vector<uint8_t>& message, size_t length) {
  Sha1 ctx;
  ctx.Init();
  ctx.Update(message.data(), static_cast<uint32_t>(length));
  uint32_t words[5];
  ctx.Final(words, true);
  std::vector<uint8_t> bytes(20);
  Sha1DigestBytes(words, bytes.data());
  return bytes;
}

// With the new-key flag the derivation is plain SHA-1 over the password bytes and the
// round counter repeated 262,144 times: the key is the final digest with each word's
// bytes reversed, initial vector byte k the last digest byte after round 16,384 * k.
TEST(CryptKey, DerivationIsTheDigestOfTheRepeatedPassword) {
  const std::string password = "Zelmor!";
  std::vector<uint8_t> round = Utf16(password);
  round.insert(round.end(), kSalt, kSalt + 8);
  // Each round adds a 3-byte little-endian counter: for "Zelmor!" that is 14 password bytes, 8
  // salt bytes and 3 counter bytes, so 25 per round.
  const size_t roundSize = round.size() + 3;
  std::vector<uint8_t> message;
  message.reserve(roundSize * kKeyDerivationRounds);
  for (uint32_t i = 0; i < kKeyDerivationRounds; ++i) {
    message.insert(message.end(), round.begin(), round.end());
    message.push_back(static_cast<uint8_t>(i));
    message.push_back(static_cast<uint8_t>(i >> 8));
    message.push_back(static_cast<uint8_t>(i >> 16));
  }
  ArchiveKey k = Derive(password, kSalt, true);

  std::vector<uint8_t> final = StandardDigest(message, message.size());
  const int keyOrder[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(k.key[i], final[keyOrder[i]]) << "key byte " << i;
  for (uint32_t b = 0; b < 16; ++b) {
    // The prefix ends after round b*16384, so b = 0 hashes just the first round and b = 1 hashes
    // rounds 0 through 16,384.
    std::vector<uint8_t> partial = StandardDigest(message, (b * 16384 + 1) * roundSize);
    EXPECT_EQ(k.initVector[b], partial[19]) << "vector byte " << b;
  }
}

// The flag only matters once the password bytes (with salt) exceed one 64-byte block,
// because only then does the hash transform pieces of them in place.
TEST(CryptKey, NewKeyFlagChangesOnlyLongPasswords) {
  struct Case {
    std::string password;
    const uint8_t* salt;
    bool sameKey;
  } cases[] = {
      {"secret", kSalt, true},
      {"secret", nullptr, true},
      {std::string(28, 'p'), kSalt, true},      // 56 + 8 = 64 bytes
      {std::string(32, 'p'), nullptr, true},    // 64 bytes
      {std::string(29, 'p'), kSalt, false},     // 66 bytes
      {std::string(40, 'q'), nullptr, false},   // 80 bytes
  };
  for (const Case& c : cases) {
    // Derives twice with only the flag changed; the keys must match exactly when the case says so.
    bool same = SameKey(Derive(c.password, c.salt, true), Derive(c.password, c.salt, false));
    EXPECT_EQ(c.sameKey, same) << c.password.size() << " characters, salt " << (c.salt != nullptr);
  }
}

TEST(CryptKey, SaltOfZerosDiffersFromNoSalt) {
  EXPECT_FALSE(SameKey(Derive("secret", nullptr, true), Derive("secret", kZeroSalt, true)));
}

TEST(CryptKey, PasswordsBeyondTheUnitLimitUseTheirFirstUnits) {
  // A password of exactly the maximum unit count plus "yz": the extra characters are ignored, so
  // both keys match.
  std::string base(kMaxPasswordUnits, 'x');
  EXPECT_TRUE(SameKey(Derive(base, kSalt, false), Derive(base + "yz", kSalt, false)));
}

// Keys of existing archives must never change. These results were checked against a
// separate, literal model of the hash that works on the caller's bytes in place.
TEST(CryptKey, KnownKeys) {
  const std::string longPassword = "a long password that spills over one SHA-1 block";
  struct Case {
    std::string password;
    const uint8_t* salt;
    bool newKeyFlag;
    const char* key;
    const char* initVector;
  } cases[] = {
      {"Zelmor!", kSalt, true, "427039006d2dfbc6d757c66760cdaaec", "e15677a41f89f82ef2b5d7d8f6d8d6a0"},
      {"Zelmor!", nullptr, false, "6d66323c8e2a9168b9358547704fdfd2", "dc2ac4311eebafd74c2135d7e23d33f7"},
      {longPassword, kSalt, false, "dee423a52427b3c4b8dbb97343bd75ce", "c31d5ff586c4149b4fe5a6d6cf78dda6"},
      {longPassword, kSalt, true, "9766ab739a6df45a575a4c992809a513", "c3993db65a84eafc3eb1daf89952f8d0"},
      {std::string(127, 'q'), nullptr, false, "10099a387e1a4d77ea48a04deb32707b", "9f112633089e3a81c448a57ba44f76e7"},
  };
  for (const Case& c : cases) {
    // Each snprintf writes two hex digits and a terminator that the next iteration overwrites,
    // leaving a 32-digit string.
    ArchiveKey k = Derive(c.password, c.salt, c.newKeyFlag);
    char hex[65];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", k.key[i]);
    EXPECT_STREQ(hex, c.key) << c.password.size() << " flag " << c.newKeyFlag;
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", k.initVector[i]);
    EXPECT_STREQ(hex, c.initVector) << c.password.size() << " flag " << c.newKeyFlag;
  }
}

// Fills the key with the tag and the vector with its complement, so key[0] alone tells which entry
// a lookup returned.
ArchiveKey Stored(uint8_t tag) {
  ArchiveKey k;
  std::memset(k.key, tag, 16);
  std::memset(k.initVector, tag ^ 0xFF, 16);
  return k;
}

// Entries are kept apart by password, salt and flag: a null salt and a zero salt are distinct, and
// matching is case- and length-exact.
TEST(CryptKeyCache, MatchesPasswordSaltAndFlag) {
  KeyCache cache;
  cache.Store("pw", kSalt, true, Stored(1));
  cache.Store("pw", kSalt, false, Stored(2));
  cache.Store("pw", nullptr, true, Stored(3));
  cache.Store("pw", kZeroSalt, true, Stored(4));
  struct Case {
    const char* password;
    const uint8_t* salt;
    bool flag;
    int tag;  // 0: no entry
  } cases[] = {
      {"pw", kSalt, true, 1}, {"pw", kSalt, false, 2},     {"pw", nullptr, true, 3}, {"pw", kZeroSalt, true, 4},
      {"PW", kSalt, true, 0}, {"pw2", kSalt, true, 0},     {"p", kSalt, true, 0},    {"pw", nullptr, false, 0},
      {"", kSalt, true, 0},   {"", nullptr, false, 0},
  };
  for (const Case& c : cases) {
    const KeyCacheEntry* e = cache.Find(c.password, c.salt, c.flag);
    EXPECT_EQ(c.tag, e ? e->key[0] : 0) << c.password << " salt " << (c.salt != nullptr) << " flag " << c.flag;
  }
}

// Slots are replaced strictly in store order, whatever lookups hit. Six stores wrap around the
// slots, so entries 0 and 1 are reused and the next index is 2.
TEST(CryptKeyCache, ReplacesTheOldestEntryEvenAfterAHit) {
  KeyCache cache;
  const char* names[] = {"a", "b", "c", "d", "e", "f"};
  for (int i = 0; i < 5; ++i) cache.Store(names[i], kSalt, true, Stored(static_cast<uint8_t>(i + 1)));
  EXPECT_EQ(nullptr, cache.Find("a", kSalt, true));  // the fifth replaced entry 0
  EXPECT_STREQ("e", cache.entry(0).password);
  ASSERT_NE(nullptr, cache.Find("b", kSalt, true));  // a hit on entry 1 ...
  cache.Store(names[5], kSalt, true, Stored(6));
  EXPECT_EQ(nullptr, cache.Find("b", kSalt, true));  // ... does not keep it from going next
  EXPECT_STREQ("f", cache.entry(1).password);
  EXPECT_EQ(2, cache.nextIndex());
}

// Wipe must zero every byte of every entry, passwords and keys alike, not just make lookups miss.
TEST(CryptKeyCache, WipeForgetsPasswordsAndKeys) {
  KeyCache cache;
  cache.Store("secret", kSalt, true, Stored(9));
  cache.Wipe();
  EXPECT_EQ(nullptr, cache.Find("secret", kSalt, true));
  std::vector<uint8_t> zeros(sizeof(KeyCacheEntry), 0);
  for (int i = 0; i < KeyCache::kEntries; ++i) EXPECT_EQ(0, std::memcmp(&cache.entry(i), zeros.data(), zeros.size()));
}

// A byte pattern that varies along the buffer, so a misplaced or undecrypted block changes the
// result.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + 5);
  return v;
}

// What a cipher set up from these values must produce for the pattern.
std::vector<uint8_t> Expected(const ArchiveKey& k, const std::vector<uint8_t>& data) {
  Aes128Decryptor aes;
  aes.Init(Aes128Decryptor::kDecrypt, k.key, k.initVector);
  std::vector<uint8_t> out = data;
  aes.DecryptCbc(out.data(), static_cast<int32_t>(out.size()), out.data());
  return out;
}

TEST(CryptArchiveCipher, RepeatedSetUpComesFromTheCache) {
  // The shared cache is wiped first, so entries from earlier tests cannot make the first set-up a
  // cache hit.
  KeyCache::Shared().Wipe();
  const std::vector<uint8_t> data = Pattern(48);
  ArchiveCipher first, second;
  uint32_t before = KeyDerivationCount();
  first.SetupKey("cached one", kSalt, true, false);
  second.SetupKey("cached one", kSalt, true, false);
  // Two ciphers with the same password, salt and flag cost a single derivation; the second takes
  // the cached key.
  EXPECT_EQ(before + 1, KeyDerivationCount());
  std::vector<uint8_t> a = data, b = data;
  EXPECT_EQ(48, first.DecryptInPlace(a.data(), 48));
  EXPECT_EQ(48, second.DecryptInPlace(b.data(), 48));
  EXPECT_EQ(a, b);
  // The other flag is another entry, derived anew.
  second.SetupKey("cached one", kSalt, false, false);
  EXPECT_EQ(before + 2, KeyDerivationCount());
  // The first cipher's output matches a fresh derivation with flag true, so the cached key is the
  // real one.
  EXPECT_EQ(a, Expected(Derive("cached one", kSalt, true), data));
}

TEST(CryptArchiveCipher, EmptyPasswordOrSkipKeepsKeyAndChain) {
  const std::vector<uint8_t> data = Pattern(64);
  const std::vector<uint8_t> whole = Expected(Derive("chain", nullptr, true), data);
  struct Case {
    const char* password;
    bool skip;
  } cases[] = {{"", false}, {nullptr, false}, {"other", true}};
  // With an empty password, no password or a skip request, SetupKey neither derives nor resets, so
  // the two 32-byte halves decrypt like one 64-byte call.
  for (const Case& c : cases) {
    ArchiveCipher cipher;
    cipher.SetupKey("chain", nullptr, true, false);
    std::vector<uint8_t> buffer = data;
    EXPECT_EQ(32, cipher.DecryptInPlace(buffer.data(), 32));
    uint32_t before = KeyDerivationCount();
    cipher.SetupKey(c.password, kSalt, false, c.skip);
    EXPECT_EQ(before, KeyDerivationCount());
    EXPECT_EQ(32, cipher.DecryptInPlace(buffer.data() + 32, 32));
    EXPECT_EQ(buffer, whole) << "skip " << c.skip;
  }
}

TEST(CryptArchiveCipher, DecryptsWholeBlocksOnly) {
  const std::vector<uint8_t> data = Pattern(20);
  ArchiveCipher cipher;
  cipher.SetupKey("blocks", kSalt, true, false);
  std::vector<uint8_t> buffer = data;
  // Of 20 bytes only the first 16 are decrypted; the 4-byte tail must stay as it was.
  EXPECT_EQ(16, cipher.DecryptInPlace(buffer.data(), 20));
  std::vector<uint8_t> expected = Expected(Derive("blocks", kSalt, true), data);
  EXPECT_EQ(0, std::memcmp(buffer.data(), expected.data(), 16));
  EXPECT_EQ(0, std::memcmp(buffer.data() + 16, data.data() + 16, 4));
}

}  // namespace
