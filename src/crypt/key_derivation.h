// The archive's password-to-key derivation: 262,144 rounds of SHA-1 over the password
// (UTF-16 little-endian bytes) and the optional 8-byte salt, each round followed by a
// 24-bit round counter. The initial vector takes one byte from every 16,384th round's
// intermediate digest, the key the final digest's words in little-endian order.
//
// Without the new-key flag the hash overwrites the password bytes it transforms in place
// (see sha1.h), so for passwords plus salt longer than 64 bytes both flags give different
// keys. The module and the packer both derive through this one function.
#pragma once

#include <cstdint>

constexpr uint32_t kKeyDerivationRounds = 0x40000;
constexpr int kSaltSize = 8;
// UTF-16 units of a password that take part: the module converts into 127 units including
// the terminator, and a password that does not fit is used up to this many units.
constexpr int kMaxPasswordUnits = 126;
constexpr int kMaxPasswordBytes = 2 * kMaxPasswordUnits + kSaltSize;

struct ArchiveKey {
  uint8_t key[16];
  uint8_t initVector[16];
};

// passwordUtf16: little-endian byte pairs without terminator; only the first
// kMaxPasswordUnits units are used. salt: 8 bytes or null.
void DeriveArchiveKey(const uint8_t* passwordUtf16, uint32_t byteLength, const uint8_t* salt,
                      bool newKeyFlag, ArchiveKey& out);

// Derivations run so far in this process (key cache hits do not count).
uint32_t KeyDerivationCount();

