// The bytes of one block header as read from the archive (decrypted when the
// headers are encrypted), with little-endian getters. A getter that would pass
// the bytes actually read returns 0 and marks the buffer overrun instead: the
// one place where a header too short for its fields is caught.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/grow_array.h"

class ArchiveCipher;
class DiskFile;

class HeaderBuffer {
 public:
  HeaderBuffer(DiskFile& file, ArchiveCipher* cipher) : file_(file), cipher_(cipher) {}

  // Makes up to n more plaintext bytes available; returns how many were added.
  size_t readMore(size_t n);

  uint8_t get8();
  uint16_t get16();
  uint32_t get32();
  // Copies n bytes (zeros past the end, with the buffer marked overrun).
  void getBytes(uint8_t* out, size_t n);
  void skip(size_t n);

  size_t remaining() const { return valid_ - position_; }
  size_t position() const { return position_; }
  size_t valid() const { return valid_; }
  bool overrun() const { return overrun_; }
  const uint8_t* data() const { return bytes_.Data(); }
  // Bytes fetched from the file, padding of encrypted headers included.
  size_t stored() const { return bytes_.Count(); }

 private:
  bool take(size_t n);

  DiskFile& file_;
  ArchiveCipher* cipher_;
  GrowArray<uint8_t> bytes_;
  size_t valid_ = 0;
  size_t position_ = 0;
  bool overrun_ = false;
};
