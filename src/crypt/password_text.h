// The password as the key derivation hashes it: the narrow (ANSI code page) text of the
// run's password buffer converted to UTF-16 and laid out as little-endian byte pairs.
#pragma once

#include <cstdint>

#include "crypt/key_derivation.h"

// Writes at most kMaxPasswordUnits units (2 bytes each, no terminator) to out and returns
// the byte count. A password longer than that is used up to that many units, the same
// rule the packer applies, so both sides derive the same key from it.
uint32_t PasswordToUtf16Bytes(const char* password, uint8_t out[2 * kMaxPasswordUnits]);
