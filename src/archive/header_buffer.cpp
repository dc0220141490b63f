// Header bytes with bounds-checked getters; encrypted headers are fetched and
// decrypted in whole 16-byte blocks, and only whole decrypted blocks count.
#include "archive/header_buffer.h"

#include <cstring>

#include "crypt/archive_cipher.h"
#include "platform/disk_file.h"

// Encrypted headers keep decrypted bytes beyond valid_ as spare and fetch only the shortfall,
// rounded up to 16. A first call for 7 bytes decrypts 16, leaving 7 valid and 9 spare; a second
// call for 38 reads (29 + 15) & ~15 = 32 more, so 45 are valid. A short read keeps only its whole
// 16-byte blocks.
size_t HeaderBuffer::readMore(size_t n) {
  if (n == 0) return 0;
  if (cipher_ == nullptr) {
    const size_t old = bytes_.Count();
    uint8_t* at = bytes_.Extend(n);
    int32_t got = file_.Read(at, int32_t(n));
    if (got < 0) got = 0;
    bytes_.Resize(old + size_t(got));
    valid_ += size_t(got);
    return size_t(got);
  }
  size_t spare = bytes_.Count() - valid_;
  if (n > spare) {
    const size_t need = (n - spare + 15) & ~size_t(15);
    const size_t old = bytes_.Count();
    uint8_t* at = bytes_.Extend(need);
    int32_t got = file_.Read(at, int32_t(need));
    if (got < 0) got = 0;
    const size_t whole = size_t(got) & ~size_t(15);
    if (whole > 0) cipher_->DecryptInPlace(at, int32_t(whole));
    bytes_.Resize(old + whole);
    spare += whole;
  }
  const size_t added = n < spare ? n : spare;
  valid_ += added;
  return added;
}

// On a shortfall the position jumps to the end, so every later getter fails as well; on success
// the caller advances the position.
bool HeaderBuffer::take(size_t n) {
  if (valid_ - position_ < n) {
    overrun_ = true;
    position_ = valid_;
    return false;
  }
  return true;
}

uint8_t HeaderBuffer::get8() {
  if (!take(1)) return 0;
  return bytes_[position_++];
}

uint16_t HeaderBuffer::get16() {
  if (!take(2)) return 0;
  const uint8_t* p = bytes_.Data() + position_;
  position_ += 2;
  return uint16_t(p[0] | (p[1] << 8));
}

uint32_t HeaderBuffer::get32() {
  if (!take(4)) return 0;
  const uint8_t* p = bytes_.Data() + position_;
  position_ += 4;
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void HeaderBuffer::getBytes(uint8_t* out, size_t n) {
  if (!take(n)) {
    std::memset(out, 0, n);
    return;
  }
  if (n != 0) std::memcpy(out, bytes_.Data() + position_, n);
  position_ += n;
}

// A skip past the end marks the buffer overrun like any getter.
void HeaderBuffer::skip(size_t n) {
  if (take(n)) position_ += n;
}
