// SHA-1 (FIPS 180-1) for the archive key derivation, its only user.
//
// Two details differ from a textbook implementation and the archive keys depend on both:
// the digest is handed out as five 32-bit words, and unless the caller asks to keep its
// input, every 64-byte block that Update transforms straight from the caller's memory is
// overwritten with the last sixteen message-schedule words (W[64..79], little-endian).
// Keys of archives made without the new-key flag are defined by that overwrite.
//
// The context is a plain value: copying it and finishing the copy gives the digest of
// what was hashed so far and leaves the source untouched.
#pragma once

#include <cstdint>

struct Sha1 {
  uint32_t state[5];
  uint32_t count[2];  // bits hashed so far, low word first
  uint8_t buffer[64];

  void Init();
  // With keepInput false, whole 64-byte pieces of data transformed in place are
  // overwritten (see above); with keepInput true data is never written.
  void Update(uint8_t* data, uint32_t length, bool keepInput);
  // Read-only input: always kept.
  void Update(const uint8_t* data, uint32_t length);
  // Gives the five digest words and wipes the context.
  void Final(uint32_t digest[5], bool keepInput);
};

// The standard 20-byte form of a digest (each word big-endian).
void Sha1DigestBytes(const uint32_t digest[5], uint8_t out[20]);

