// Refilling the bit input from the stream (see bit_reader.h).
#include "unpack/bit_reader.h"

#include "platform/errors.h"
#include "unpack/lz_io.h"

BitReader::BitReader() {
  buffer = static_cast<uint8_t*>(AllocOrFail(kBufferSize + kGuardBytes));
  // Zeroing includes the guard bytes, so a peek past validEnd reads zeros.
  std::memset(buffer, 0, kBufferSize + kGuardBytes);
}

BitReader::~BitReader() { FreeMemory(buffer); }

bool BitReader::refill(LzIo* io) {
  int32_t kept = validEnd - position;
  if (kept < 0) return false;
  // Example: position 20000, validEnd 20100. The 100 unread bytes move to the start and up to
  // (32768 - 100) & ~15 = 32656 new bytes are read; otherwise data are appended after validEnd.
  if (position > kBufferSize / 2) {
    if (kept > 0) std::memmove(buffer, buffer + position, size_t(kept));
    position = 0;
    validEnd = kept;
  } else {
    kept = validEnd;
  }
  int32_t got = io->readPacked(buffer + kept, (kBufferSize - kept) & ~15);
  if (got > 0) validEnd += got;
  refillMark = validEnd - kRefillMargin;
  // A stream error (-1) fails, while zero bytes at the end of the stream do not.
  return got != -1;
}

void BitReader::setData(const uint8_t* data, int32_t size) {
  if (size > kBufferSize) size = kBufferSize;
  if (size < 0) size = 0;
  std::memcpy(buffer, data, size_t(size));
  std::memset(buffer + size, 0, size_t(kBufferSize + kGuardBytes - size));
  position = 0;
  bitOffset = 0;
  validEnd = size;
  refillMark = size - kRefillMargin;
}
